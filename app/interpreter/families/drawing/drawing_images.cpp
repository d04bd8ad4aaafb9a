// Images and frames. "disegna_immagine" names a picture by a quoted file
// name, an "internet/" address, a game-data "SPRITE_" name or an index; a
// file or web picture is loaded the first time a text asks for it and kept
// in the running instance's image cache (`mem_ris` keys, `mem_ris_index`
// sprites, `tot_mem_ris` entries), which only grows during a run: the run
// host empties it at the start and deletes the loaded sprites at the end.
// Neither command touches the draw colour or alpha.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/statements_state.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/object.h"
#include "runtime/core/value_print.h"
#include "runtime/draw/draw_fast.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"

namespace {

// Drawn in place of a picture whose load gave no sprite, and for an image value that reads as 0.
constexpr int kSpriteMissingImage = game_sprite::spr_immagine_mancante;
// Takes the place of a web picture whose address the check refuses. It is cached under that
// address like a loaded sprite, so later draws find it without asking again.
constexpr int kSpriteBlockedAddress = game_sprite::spr_immagine_bloccata;
// The order counts in Probe, which appends as it goes. Draw_CaptureImage has its own list, with
// .gif before .jfif.
constexpr const char* kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".jfif", ".gif"};

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

// Strips every double quote, inner ones too, so a quoted literal and a bare cache key can be
// compared.
std::string Unquoted(const RValue& value) { return Stmt_ReplaceAll(TextOf(value), "\"", ""); }

// The name is tested before the disk is asked, so one that leads outside the folder reads as a
// missing file.
bool FileExists(const DrawArgs& a, const std::string& name) {
    if (!Draw_NameStaysInside(name)) return false;
    const RValue exists = Stmt_Builtin(g_fn_file_exists, a.self, {Stmt_Text(name)});
    return RValue_ToBool(&exists);
}

// Each test sees the name as the earlier ones left it.
std::string Probe(const DrawArgs& a, std::string name) {
    // With only gatto.png on disk, "gatto" becomes "gatto.png" at the first test, and the later
    // tests look for "gatto.png.jpg" and so on, which fail. If nothing matches, the name comes
    // back unchanged.
    for (const char* extension : kExtensions)
        if (FileExists(a, name + extension)) name += extension;
    return name;
}

// Looks for the extension anywhere in the text, not just at its end: "foto.png.old" counts as
// having one and is then taken as written.
bool HasExtension(const std::string& text) {
    for (const char* extension : kExtensions)
        if (Stmt_Contains(text, extension)) return true;
    return false;
}

// A value the sprite builtins accept as an index: a number, or a text that
// reads as one. Any other text is no image.
bool SpriteIndex(const RValue& value, double* index) {
    if (value.Kind() == VALUE_STRING) return Stmt_TryReal(value, index);
    // Leaves *index untouched, so callers must test the result before using it.
    if (value.Kind() == VALUE_UNDEFINED || value.Kind() == VALUE_UNSET) return false;
    *index = RValue_ToReal(&value);
    return true;
}

bool SpriteExists(const DrawArgs& a, const RValue& value) {
    double index = 0;
    if (!SpriteIndex(value, &index)) return false;
    const RValue exists = Stmt_Builtin(g_fn_sprite_exists, a.self, {RValue(index)});
    return RValue_ToBool(&exists);
}

double SpriteNumber(const DrawArgs& a, const NameIdRecord& builtin, double sprite) {
    const RValue value = Stmt_Builtin(builtin, a.self, {RValue(sprite)});
    return RValue_ToReal(&value);
}

double Real(const RValue& value) { return RValue_ToReal(&value); }

// Serves both to add, with the entry count as index, and to overwrite an existing slot. It does
// not change tot_mem_ris; a caller that adds must raise it.
void Append(CInstance* self, const NameIdRecord& variable, int index, const RValue& value) {
    Stmt_SetElement(self, variable, index, value);
}

// Steps 7 to 12: the cache, then a load; gives the sprite to draw.
RValue CachedOrLoaded(const DrawArgs& a, RValue image) {
    CInstance* self = a.self;
    const bool web = Stmt_Contains(TextOf(image), "internet/");
    std::string key = Unquoted(image);
    bool found = false;
    // Read once: it bounds the search and is also the slot a new picture takes.
    const int entries = int(Stmt_Number(self, g_var_tot_mem_ris));
    int rs = 0;
    // The search does not stop at a match, so the last matching entry wins and rs always ends
    // equal to the entry count. With three entries matching at 0 and 2, the sprite of 2 is taken
    // and rs is left at 3.
    for (; rs < entries; ++rs) {
        const RValue* entry = Stmt_ElementAt(self, g_var_mem_ris, rs);
        const std::string held = entry ? Unquoted(*entry) : std::string();
        Stmt_Set(self, g_var_m_img, Stmt_Text(held));
        // Keys are held with their extension, so a name written without one must be completed
        // before comparing. This happens inside the loop, so with an empty cache the key stays as
        // written and the load below does its own probing.
        if (!web) key = Probe(a, key);
        if (key == held) {
            found = true;
            const RValue* sprite = Stmt_ElementAt(self, g_var_mem_ris_index, rs);
            // An entry without a sprite gives -1, which DrawImage then puts through SpriteExists
            // before drawing.
            image = sprite ? *sprite : RValue(-1);
        }
    }
    Stmt_Set(self, g_var_rs, RValue(rs));
    Stmt_Set(self, g_var_ctrl_img, Stmt_Text(key));
    Stmt_Set(self, g_var_risorsa_gia_presente, RValue(found ? 1 : 0));
    // A cached picture counts no load and leaves `spr` as it was.
    if (found) return image;

    RValue sprite;
    if (web) {
        // The very address that is checked is the one handed to sprite_add; keep both on this one
        // variable.
        const std::string address = Stmt_WebAddress(Unquoted(image));
        const RValue safe = Stmt_Call(kxl_Script_websafe_url, self, a.other, {Stmt_Text(address)});
        if (Real(safe) == 0)
            sprite = RValue(kSpriteBlockedAddress);
        else
            sprite = Stmt_Builtin(g_fn_sprite_add, self,
                                  {Stmt_Text(address), RValue(1), RValue(false), RValue(true), RValue(0), RValue(0)});
    } else {
        // A name that already contains an extension skips the probe. The completed name replaces
        // `image`, and so becomes the cache key: "gatto" is stored as gatto.png.
        if (!HasExtension(TextOf(image))) image = Stmt_Text(Probe(a, Unquoted(image)));
        const std::string name = Unquoted(image);
        // A program's pictures stay inside its working folder.
        sprite = Draw_NameStaysInside(name)
                     ? Stmt_Builtin(g_fn_sprite_add, self,
                                    {Stmt_Text(name), RValue(1), RValue(false), RValue(true), RValue(0), RValue(0)})
                     : RValue(-1);
    }
    // The entry is recorded whatever the load gave, so a failed load takes a slot too. The key may
    // still carry its quotes, which is why the search strips them from both sides.
    Append(self, g_var_mem_ris, entries, image);
    Append(self, g_var_mem_ris_index, entries, sprite);
    // Raised after both arrays hold the new slot, since the count is what makes an entry visible
    // to the searches.
    Stmt_Set(self, g_var_tot_mem_ris, RValue(entries + 1));
    RValue loaded(Real(Draw_Global(g_var_tot_img_load)) + 1);
    Variable_SetValueDirect(g_GlobalObject, g_var_tot_img_load.id, ARRAY_INDEX_NONE, &loaded);
    // Handed over before the swap below, so a failed load passes its own result here and not the
    // application's missing-image sprite.
    Draw_KeepInRunSprites(sprite);
    // Changes just what is drawn now and kept in `spr`; the cache holds the load's own result.
    if (!SpriteExists(a, sprite)) sprite = RValue(kSpriteMissingImage);
    Stmt_Set(self, g_var_spr, sprite);
    return sprite;
}


}  // namespace

// "target = ottieni immagine": a picture loaded into a sprite held by a
// program variable, or, with FOTOGRAMMI 0, redrawn with scale, rotation,
// tint and alpha on a transparent surface and cut into a new sprite. A text
// already in the cache as written loads nothing and leaves the target as it
// is.
void Draw_CaptureImage(const DrawArgs& a) {
    CInstance* self = a.self;
    // Replaces the origin words in the argument variables themselves, so the later reads of
    // arguments 2 and 3 get the number 0.
    for (int origin : {2, 3})
        if (TextOf(a.Text(origin)) == "\"al centro\"") Stmt_Set(self, origin == 2 ? g_var_arg2 : g_var_arg3, Stmt_Text("0"));
    // Kept exactly as given, quotes included, because the cache comparison below uses this form
    // and not the normalised one.
    const std::string written = TextOf(a.Text(1));
    // Backslashes become slashes, then a space after a colon is dropped: "C: \foto\a" turns into
    // "C:/foto/a".
    std::string name = Stmt_ReplaceAll(Stmt_ReplaceAll(written, "\\", "/"), ": /", ":/");
    const bool web = Stmt_Contains(name, "internet/");
    // The bare default means no image was given. That case skips loading and caching and hands
    // back the missing image.
    const bool named = name != "Not found";
    if (named && !web) {
        const std::string bare = Stmt_ReplaceAll(name, "\"", "");
        // Without an extension the first file that exists decides; with one, that exact file must
        // exist. Either way `name` ends as an unquoted existing file or as "Not found".
        if (!HasExtension(name)) {
            name = "Not found";
            for (const char* extension : {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".jfif"})
                if (FileExists(a, bare + extension)) {
                    name = bare + extension;
                    break;
                }
        } else {
            name = FileExists(a, bare) ? bare : "Not found";
        }
    }
    bool found = false;
    const int entries = int(Stmt_Number(self, g_var_tot_mem_ris));
    for (int rs = 0; rs < entries; ++rs) {
        const RValue* entry = Stmt_ElementAt(self, g_var_mem_ris, rs);
        const std::string key = entry ? TextOf(*entry) : std::string();
        if (key == written) found = true;
        // Left at the last index looked at, one less than the count, where CachedOrLoaded leaves
        // the count itself. An empty cache leaves `rs` unchanged.
        Stmt_Set(self, g_var_rs, RValue(rs));
    }
    Stmt_Set(self, g_var_risorsa_gia_presente, RValue(found ? 1 : 0));
    // Raised before the early return, so a run that finds its text cached is counted too.
    RValue loaded(Real(Draw_Global(g_var_tot_img_load)) + 1);
    Variable_SetValueDirect(g_GlobalObject, g_var_tot_img_load.id, ARRAY_INDEX_NONE, &loaded);
    if (found) return;

    RValue sprite(kSpriteMissingImage);
    if (named) {
        // Argument 5 is sprite_add's frame count, 4 its background removal, 2 and 3 the origin.
        // The lambda reads them at the call, after "al centro" has been replaced.
        const auto load = [&](const std::string& source) {
            const DrawValues v = a.Values({5, 4, 2, 3});
            RValue added = Stmt_Builtin(g_fn_sprite_add, self, {Stmt_Text(source), v[0], v[1], RValue(true), v[2], v[3]});
            Stmt_Builtin(g_fn_sprite_collision_mask, self,
                         {added, RValue(false), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)});
            return added;
        };
        RValue original(kSpriteMissingImage);
        if (web) {
            const std::string address = Stmt_WebAddress(name);
            const RValue safe = Stmt_Call(kxl_Script_websafe_url, self, a.other, {Stmt_Text(address)});
            original = Real(safe) == 0 ? RValue(kSpriteBlockedAddress) : load(address);
        } else if (name != "Not found" && Draw_NameStaysInside(name)) {
            original = load(name);
        }
        Stmt_Set(self, g_var_p_spr, original);
        sprite = original;
        // The redraw needs a local file that really loaded: web pictures keep the sprite as
        // loaded, and the application's missing image must not reach the delete at the end of this
        // block.
        if (!web && name != "Not found" && a.Number(5) == 0 && SpriteExists(a, original)) {
            const double from = Real(original);
            const RValue widthText = a.Text(12), heightText = a.Text(11);
            // Here 12 is the width and 11 the height, the reverse of DrawImage. "not_set" falls
            // back to the loaded sprite's own size.
            double w = Stmt_TextOf(&widthText) != "not_set" ? a.Number(12) : SpriteNumber(a, g_fn_sprite_get_width, from);
            double h = Stmt_TextOf(&heightText) != "not_set" ? a.Number(11) : SpriteNumber(a, g_fn_sprite_get_height, from);
            // A surface needs at least one pixel each way, so 0 and negative sizes become 1.
            if (w < 1) w = 1;
            if (h < 1) h = 1;
            Stmt_Set(self, g_var_w, RValue(w));
            Stmt_Set(self, g_var_h, RValue(h));
            const RValue surface = Stmt_Builtin(g_fn_surface_create, self, {RValue(w), RValue(h)});
            const double x = a.Number(13), y = a.Number(14);
            Stmt_Set(self, g_var_xx, RValue(x));
            Stmt_Set(self, g_var_yy, RValue(y));
            Stmt_Builtin(g_fn_surface_set_target, self, {surface});
            // A new surface's contents are undefined; clearing at alpha 0 keeps what the picture
            // does not cover transparent.
            Stmt_Builtin(g_fn_draw_clear_alpha, self, {RValue(16777215), RValue(0)});
            // The picture is drawn at its own origin, so unscaled and unrotated its top left
            // corner lands on 0,0: with origin 10,20 it is drawn at 10,20.
            const DrawValues v = a.Values({2, 3, 7, 8, 10, 6, 9});
            Stmt_Builtin(g_fn_draw_sprite_ext, self,
                         {original, RValue(0), v[0], v[1], v[2], v[3], v[4], RValue(double(RValue_ToInt64(&v[5]))), v[6]});
            // The target must be released before the surface is read and freed, and so that later
            // drawing goes back where it went before.
            Stmt_Builtin(g_fn_surface_reset_target, self, {});
            const DrawValues origin = a.Values({2, 3});
            // Copies the pixels from x, y on, which is what allows the surface to be freed below.
            // The new sprite gets the same origin as the loaded one.
            sprite = Stmt_Builtin(g_fn_sprite_create_from_surface, self,
                                  {surface, RValue(x), RValue(y), RValue(w), RValue(h), RValue(false), RValue(true),
                                   origin[0], origin[1]});
            Stmt_Builtin(g_fn_sprite_collision_mask, self,
                         {sprite, RValue(false), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)});
            // The scratch surface is the capture's own: the grid surface in
            // `surf` is left alone.
            Stmt_Builtin(g_fn_surface_free, self, {surface});
            // The redrawn sprite is the one cached and returned, so the loaded one is dropped once
            // it has been drawn.
            Stmt_Builtin(g_fn_sprite_delete, self, {original});
        }
        // The key is the resolved name, so a capture of "gatto" stored as gatto.png is found by a
        // later draw of "gatto", whose search completes the name the same way.
        Append(self, g_var_mem_ris, entries, Stmt_Text(name));
        Append(self, g_var_mem_ris_index, entries, sprite);
        Stmt_Set(self, g_var_tot_mem_ris, RValue(entries + 1));
        Draw_KeepInRunSprites(sprite);
        if (name == "Not found" || !SpriteExists(a, sprite)) sprite = RValue(kSpriteMissingImage);
    }
    Stmt_Set(self, g_var_spr, sprite);
    a.SetResult(sprite);
}

namespace {

void DrawSpriteExt(const DrawArgs& a, double sprite, double frame, double x, double y, double xscale, double yscale,
                   double angle, const RValue& colour, double alpha) {
    // The index is cut towards zero, 7.9 giving 7; the frame is passed on with its fraction.
    Fast_DrawSpriteExt(a.self, int32_t(std::trunc(sprite)), float(frame), float(x), float(y), float(xscale),
                       float(yscale), float(angle), int32_t(RValue_ToInt64(&colour)), float(alpha));
}

void DrawImage(const DrawArgs& a) {
    RValue image = a.Evaluate(8);
    {
        std::string text = Stmt_ReplaceAll(TextOf(image), "\\", "/");
        text = Stmt_ReplaceAll(text, ": /", ":/");
        // From here the image is text even if it was evaluated to a number; SpriteIndex reads it
        // back as a number when it is one.
        image = Stmt_Text(text);
    }
    double number = 0;
    if (Stmt_TryReal(image, &number) && number == 0) image = RValue(kSpriteMissingImage);
    // asset_get_index gives a number, -1 for an unknown name, so the quoted-text test below no
    // longer applies and an unknown name draws nothing.
    if (Stmt_Contains(TextOf(image), "SPRITE_"))
        image = Stmt_Builtin(g_fn_asset_get_index, a.self, {Stmt_Text(Unquoted(image))});
    if (image.Kind() == VALUE_STRING && Stmt_TextOf(&image).substr(0, 1) == "\"") image = CachedOrLoaded(a, image);
    // Stored before the existence test, so argument 8 holds the resolved image even when nothing
    // is drawn.
    Stmt_Set(a.self, g_var_arg8, image);
    // A text that is no index (a word, the default "Not found") draws nothing.
    if (!SpriteExists(a, image)) return;
    double sprite = 0;
    SpriteIndex(image, &sprite);

    const double frames = SpriteNumber(a, g_fn_sprite_get_number, sprite);
    Stmt_Set(a.self, g_var_subimage_max, RValue(frames));
    RValue speed;
    Variable_BuiltIn_Get(a.self, g_var_room_speed.id, ARRAY_INDEX_NONE, &speed);
    // The counter belongs to the instance, not to the statement, so each animated image it draws
    // moves it on. Speed 15 at a room speed of 60 adds 0.25, a new frame every four draws.
    double counter = Stmt_Number(a.self, g_var_subimage_index) + a.Number(9) / Real(speed);
    if (counter > frames) counter = 0;
    Stmt_Set(a.self, g_var_subimage_index, RValue(counter));

    const RValue width = a.Text(11), height = a.Text(12);
    // Both sizes must be given; one alone is ignored and the plain scales apply.
    const bool sized = Stmt_TextOf(&width) != "?" && Stmt_TextOf(&height) != "?";
    if (sized) {
        const RValue rotation = a.Text(5);
        // The stretched draw takes no angle, so it serves just an empty rotation; a rotation of
        // "0" takes the other branch.
        if (rotation.Kind() == VALUE_STRING && Stmt_TextOf(&rotation).empty()) {
            const DrawValues v = a.Values({1, 2, 3, 11, 4, 12, 7, 6});
            // The stretched draw reads its frame as a whole number; a counter
            // driven below -1 by a negative speed draws frame 0.
            const double frame = counter <= -2 ? 0 : counter;
            a.Call(g_fn_draw_sprite_stretched_ext, {RValue(sprite), RValue(frame), v[0], v[1],
                                                   RValue(Real(v[2]) * Real(v[3])), RValue(Real(v[4]) * Real(v[5])),
                                                   v[6], v[7]});
        } else {
            const DrawValues v = a.Values({1, 2, 3, 11, 4, 12, 5, 7, 6});
            const double spriteWidth = SpriteNumber(a, g_fn_sprite_get_width, sprite);
            const double spriteHeight = SpriteNumber(a, g_fn_sprite_get_height, sprite);
            // The wanted size becomes a scale: SCALA_ASSE_X 2 and LARGHEZZA 50 on a sprite 100
            // wide give 2 * (50 / 100) = 1.
            DrawSpriteExt(a, sprite, counter, Real(v[0]), Real(v[1]), Real(v[2]) * (Real(v[3]) / spriteWidth),
                          Real(v[4]) * (Real(v[5]) / spriteHeight), Real(v[6]), v[7], Real(v[8]));
        }
    } else {
        const DrawValues v = a.Values({1, 2, 3, 4, 5, 7, 6});
        DrawSpriteExt(a, sprite, counter, Real(v[0]), Real(v[1]), Real(v[2]), Real(v[3]), Real(v[4]), v[5], Real(v[6]));
    }
}

// An index that names no sprite draws nothing rather than ending the run.
void DrawFrame(const DrawArgs& a) {
    const DrawValues v = a.Values({8, 9, 1, 2, 3, 4, 5, 7, 6});
    // Cut to a whole number as DrawSpriteExt does, so the sprite tested is the sprite drawn.
    if (!SpriteExists(a, RValue(std::trunc(Real(v[0]))))) return;
    DrawSpriteExt(a, Real(v[0]), Real(v[1]), Real(v[2]), Real(v[3]), Real(v[4]), Real(v[5]), Real(v[6]), v[7],
                  Real(v[8]));
}

std::vector<CommandArg> Labels(bool animated) {
    constexpr ArgKind N = ArgKind::Number;
    std::vector<CommandArg> labels = {{"(X:", 1, "150", N},
                                      {"(Y:", 2, "150", N},
                                      {"(SCALA_ASSE_X:", 3, "1", N},
                                      {"(SCALA_ASSE_Y:", 4, "1", N},
                                      {"(ROTAZIONE:", 5, "0", N},
                                      {"(COLORE:", 7, "16777215", ArgKind::Colour},
                                      {"(TRASPARENZA:", 6, "1", N},
                                      {"(IMMAGINE:", 8, "Not found", ArgKind::Text}};
    if (animated) {
        labels.push_back({"(VELOCITA_ANIMAZIONE:", 9, "100", N});
        // The "?" default is compared as text in DrawImage before any number is read from it;
        // changing it here means changing it there.
        labels.push_back({"(LARGHEZZA:", 11, "?", N});
        labels.push_back({"(ALTEZZA:", 12, "?", N});
    } else {
        // Shares argument 9 with the animation speed: here it is the frame itself, there a rate.
        labels.push_back({"(FOTOGRAMMA:", 9, "100", N});
    }
    return labels;
}

}  // namespace

// The sprite NOME names goes when the program loaded it: one of the
// interpreting instance's cached pictures, above the sprites the application
// owns. Its cache entries are forgotten, so loading the same file again
// loads it afresh; any other number (a sprite of the application's own, or
// none) is left alone.
void Draw_DeleteImage(const DrawArgs& a) {
    CInstance* self = a.self;
    double index = 0;
    if (!SpriteIndex(a.Evaluate(1), &index)) return;
    const RValue own = Draw_Global(g_var_tot_img_ide);
    // Written as a negated "greater" so that an index that is not a number also stops here.
    if (!(index > Real(own))) return;
    bool cached = false;
    const int entries = int(Stmt_Number(self, g_var_tot_mem_ris));
    // Goes through every entry, as one sprite may be held under several keys and none may keep a
    // deleted index.
    for (int rs = 0; rs < entries; ++rs) {
        const RValue* held = Stmt_ElementAt(self, g_var_mem_ris_index, rs);
        double sprite = 0;
        if (!held || !SpriteIndex(*held, &sprite) || sprite != index) continue;
        cached = true;
        // The slot is blanked, not removed, so the other entries keep their positions and
        // tot_mem_ris stays right.
        Append(self, g_var_mem_ris, rs, Stmt_Text(""));
        Append(self, g_var_mem_ris_index, rs, RValue(kSpriteMissingImage));
    }
    if (cached && SpriteExists(a, RValue(index))) Stmt_Builtin(g_fn_sprite_delete, self, {RValue(index)});
}

const std::vector<DrawRow>& Draw_ImageRows() {
    static const std::vector<DrawRow> kRows = {
        {{cmd::DisegnaImmagine,
          Labels(true),
          "disegna immagine --> (IMMAGINE:) (X:) (Y:) (LARGHEZZA:) (ALTEZZA:) (SCALA ASSE X:) (SCALA ASSE"
          " Y:) (COLORE:) (TRASPARENZA:) (ROTAZIONE:) (VELOCITA ANIMAZIONE:)",
          nullptr, "disegna immagine --> (IMMAGINE:) ", WordColour::Red},
         DrawImage},
        {{cmd::DisegnaFotogramma,
          Labels(false),
          "disegna fotogramma --> (IMMAGINE:) (FOTOGRAMMA:) (X:) (Y:) (SCALA ASSE X:) (SCALA ASSE Y:)"
          " (COLORE:) (TRASPARENZA:) (ROTAZIONE:)",
          nullptr, "disegna fotogramma --> (IMMAGINE: ) (FOTOGRAMMA: )", WordColour::Red},
         DrawFrame},
    };
    return kRows;
}

const std::vector<DrawCommand>& Draw_ImageCommands() {
    // Built once and kept for the whole run: a drawing plan remembers its command by address, so
    // these elements must not move.
    static const std::vector<DrawCommand> kCommands = Draw_Blocks(Draw_ImageRows());
    return kCommands;
}
