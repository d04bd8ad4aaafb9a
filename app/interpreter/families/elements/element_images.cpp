// Element images: the quoted IMMAGINE texts of the element commands become
// sprites through the interpreting instance's image cache, which the
// drawing family's image commands share (`mem_ris` keys, `mem_ris_index`
// sprites, `tot_mem_ris` entries). The cache compares a cached file name
// without its extension and the asked name as written, so "gatto" finds the
// "gatto.png" it loaded, while "gatto.png" loads the file again. Every
// quoted request counts in the global `tot_img_load`, by which the run host
// frees the loaded sprites at the end of the run.
#include <cmath>
#include <string>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/statements_state.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/object.h"
#include "runtime/core/value_print.h"
#include "runtime/script/variable_access.h"

namespace {

constexpr int kSpriteMissingImage = game_sprite::spr_immagine_mancante;
constexpr int kSpriteBlockedAddress = game_sprite::spr_immagine_bloccata;
constexpr const char* kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp"};

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

std::string Unquoted(const std::string& text) { return Stmt_ReplaceAll(text, "\"", ""); }

// A program's pictures stay inside its working folder.
bool FileExists(CInstance* self, const std::string& name) {
    if (!Draw_NameStaysInside(name)) return false;
    const RValue exists = Stmt_Builtin(g_fn_file_exists, self, {Stmt_Text(name)});
    return RValue_ToBool(&exists);
}

bool SpriteExists(CInstance* self, const RValue& sprite) {
    if (sprite.Kind() == VALUE_STRING || sprite.Kind() == VALUE_UNDEFINED || sprite.Kind() == VALUE_UNSET) return false;
    const RValue exists = Stmt_Builtin(g_fn_sprite_exists, self, {sprite});
    return RValue_ToBool(&exists);
}

RValue SpriteRef(int index) {
    RValue sprite;
    sprite.v64 = int64_t((uint64_t(REFTYPE_SPRITE) << 32) | uint32_t(index));
    sprite.flags = 0;
    sprite.kind = VALUE_REF;
    return sprite;
}

RValue Add(CInstance* self, const std::string& name, bool setMask) {
    RValue sprite =
        Stmt_Builtin(g_fn_sprite_add, self, {Stmt_Text(name), RValue(1), RValue(false), RValue(true), RValue(0), RValue(0)});
    // A failed load made no sprite to give a mask.
    if (setMask && SpriteExists(self, sprite))
        Stmt_Builtin(g_fn_sprite_collision_mask, self,
                     {sprite, RValue(false), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)});
    return sprite;
}

}  // namespace

void Elem_LoadImage(CInstance* self, CInstance* other, RValue& image, bool setMask) {
    std::string text = TextOf(image);
    if (image.Kind() != VALUE_STRING || text.empty() || text[0] != '"') return;
    const bool web = Stmt_Contains(text, "internet/");
    const std::string asked = Unquoted(text);
    Stmt_Set(self, g_var_risorsa_gia_presente, RValue(0));
    Stmt_Set(self, g_var_ctrl_img, Stmt_Text(asked));

    // Every entry is compared: the last one that matches gives the sprite.
    bool found = false;
    RValue cached;
    const int entries = int(Stmt_Number(self, g_var_tot_mem_ris));
    for (int rs = 0; rs < entries; ++rs) {
        Stmt_Set(self, g_var_rs, RValue(rs));
        const RValue* entry = Stmt_ElementAt(self, g_var_mem_ris, rs);
        std::string held = entry ? Unquoted(TextOf(*entry)) : std::string();
        if (!web) {
            for (const char* extension : kExtensions) held = Stmt_ReplaceFirst(held, extension, "");
            held = Stmt_ReplaceFirst(held, ".bmp", "");
        }
        Stmt_Set(self, g_var_m_img, Stmt_Text(held));
        if (held == asked) {
            found = true;
            const RValue* sprite = Stmt_ElementAt(self, g_var_mem_ris_index, rs);
            cached = sprite ? *sprite : RValue(-1);
        }
    }
    double before = 0;
    if (!Stmt_TryReal(Draw_Global(g_var_tot_img_load), &before) || std::isnan(before)) before = 0;
    RValue requests(before + 1);
    Variable_SetValueDirect(g_GlobalObject, g_var_tot_img_load.id, ARRAY_INDEX_NONE, &requests);
    if (found) {
        Stmt_Set(self, g_var_risorsa_gia_presente, RValue(1));
        // The cache keeps what a failed load gave; written as digits that
        // would name another sprite, so it stands for the missing picture.
        image = SpriteExists(self, cached) ? cached : SpriteRef(kSpriteMissingImage);
        return;
    }

    Stmt_Set(self, g_var_set_origin_x, RValue(0));
    Stmt_Set(self, g_var_set_origin_y, RValue(0));
    RValue sprite;
    if (web) {
        const std::string address = Stmt_WebAddress(asked);
        const RValue safe = Stmt_Call(kxl_Script_websafe_url, self, other, {Stmt_Text(address)});
        sprite = RValue_ToReal(&safe) == 0 ? SpriteRef(kSpriteBlockedAddress) : Add(self, address, setMask);
    } else {
        bool hasExtension = false;
        for (const char* extension : kExtensions) hasExtension = hasExtension || Stmt_Contains(text, extension);
        if (!hasExtension) {
            // Each test sees the name as the earlier ones left it.
            text = asked;
            for (const char* extension : kExtensions)
                if (FileExists(self, text + extension)) text += extension;
        }
        const std::string name = Unquoted(text);
        sprite = Draw_NameStaysInside(name) ? Add(self, name, setMask) : RValue(-1);
    }
    Stmt_SetElement(self, g_var_mem_ris, entries, Stmt_Text(text));
    Stmt_SetElement(self, g_var_mem_ris_index, entries, sprite);
    Stmt_SetElement(self, g_var_mem_ris_x, entries, RValue(0));
    Stmt_SetElement(self, g_var_mem_ris_y, entries, RValue(0));
    Stmt_Set(self, g_var_tot_mem_ris, RValue(entries + 1));
    Draw_KeepInRunSprites(sprite);
    if (!SpriteExists(self, sprite)) sprite = SpriteRef(kSpriteMissingImage);
    Stmt_Set(self, g_var_spr, sprite);
    image = sprite;
}
