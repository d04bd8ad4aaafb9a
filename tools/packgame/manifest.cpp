/*
 * Packs a manifest folder into a game data file held in memory. Manifest_Pack reads game.json, and
 * Manifest_PackGameJson parses it and runs the rows of kManifestSections in order, handing each
 * its part of the JSON tree. The sections share one ManifestPack: the writer, the header, and the
 * pages and entries that early sections gather for later ones to write. The table's order is
 * therefore both the order of the chunks and the order of these dependencies. A ManifestError
 * thrown by a section ends the run and becomes the error text.
 */
#include "tools/packgame/manifest.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest_code.h"
#include "tools/packgame/manifest_fonts.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_objects.h"
#include "tools/packgame/manifest_rooms.h"
#include "tools/packgame/manifest_effects.h"
#include "tools/packgame/manifest_extensions.h"
#include "tools/packgame/manifest_sounds.h"
#include "tools/packgame/manifest_backgrounds.h"
#include "tools/packgame/manifest_particles.h"
#include "tools/packgame/manifest_paths.h"
#include "tools/packgame/manifest_sequences.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/manifest_tags.h"

namespace {

// The one section here that must be present. It fills pack.header itself, not a copy, since
// PackOptions reads the version from it later.
void PackHeader(json_object* value, ManifestPack& pack) {
    if (!value) Manifest_Fail("game.json", "has no header");
    GameHeader& h = pack.header;
    ManifestMembers m(value, "header");
    Manifest_TakeUnsigned(m, "version", h.version);
    Manifest_TakeUnsigned(m, "debuggerQuiet", h.debuggerQuiet);
    if (json_object* v = m.Take("config")) h.configName = Manifest_Text(v, m.Where("config"));
    Manifest_TakeUnsigned(m, "nextInstanceId", h.nextInstanceId);
    Manifest_TakeUnsigned(m, "secondIdCounter", h.secondIdCounter);
    if (json_object* v = m.Take("gameId")) {
        Manifest_Array(v, m.Where("gameId"));
        // The length must match exactly, because the loop below reads five elements without
        // looking at the length again.
        if (json_object_array_length(v) != 5) Manifest_Fail(m.Where("gameId"), "must hold five words");
        for (size_t i = 0; i < 5; ++i)
            h.gameId[i] =
                uint32_t(Manifest_Unsigned(json_object_array_get_idx(v, i), m.Where("gameId"), 0xffffffffu));
    }
    if (json_object* v = m.Take("name")) h.gameName = Manifest_Text(v, m.Where("name"));
    Manifest_TakeUnsigned(m, "gameModel", h.gameModel);
    Manifest_TakeUnsigned(m, "windowWidth", h.windowWidth);
    Manifest_TakeUnsigned(m, "windowHeight", h.windowHeight);
    Manifest_TakeUnsigned(m, "windowFlags", h.windowFlags);
    if (json_object* v = m.Take("displayName")) h.displayName = Manifest_Text(v, m.Where("displayName"));
    Manifest_TakeUnsigned(m, "optionWord", h.optionWord);
    Manifest_TakeUnsigned(m, "featureMask", h.featureMask);
    Manifest_TakeUnsigned(m, "word120", h.word120);
    Manifest_TakeUnsigned(m, "word124", h.word124);
    if (json_object* v = m.Take("roomOrder")) {
        Manifest_Array(v, m.Where("roomOrder"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            h.roomOrder.push_back(uint32_t(
                Manifest_Unsigned(json_object_array_get_idx(v, i), m.Where("roomOrder"), 0xffffffffu)));
    }
    if (json_object* v = m.Take("gameSpeed")) h.gameSpeed = float(Manifest_Number(v, m.Where("gameSpeed")));
    m.CheckAllTaken();
    // Below 8 the room count shares its word with the game model.
    if (h.version < 8) Manifest_Fail("header.version", "must be 8 or above");
    // Written last, when the fields are read and the version has been checked; as the first
    // section to write, it makes GEN8 the first chunk.
    Pack_GEN8(pack.writer, h);
}

// Without options in the manifest no OPTN chunk is written. A member left out keeps the value
// OptionsChunk starts with.
void PackOptions(json_object* value, ManifestPack& pack) {
    if (!value) return;
    OptionsChunk o;
    ManifestMembers m(value, "options");
    if (json_object* v = m.Take("layout")) {
        const char* layout = Manifest_Text(v, m.Where("layout"));
        // strcmp gives 0 on a match, so the test is true only when the text matches neither word;
        // a null text is refused before it is compared.
        if (!layout || (std::strcmp(layout, "new") && std::strcmp(layout, "old")))
            Manifest_Fail(m.Where("layout"), "must be \"new\" or \"old\"");
        o.newLayout = std::strcmp(layout, "new") == 0;
    }
    Manifest_TakeUnsigned(m, "layoutVersion", o.layoutVersion);
    // Each row pairs a member's name in the manifest with a pointer to its field, so a flag added
    // to the table is read here with no further code. The value fields below work the same way, as
    // signed 32-bit numbers.
    for (const OptionsFlagField& f : kOptionsFlagFields)
        if (json_object* v = m.Take(f.name)) o.*f.field = Manifest_Boolean(v, m.Where(f.name));
    for (const OptionsValueField& f : kOptionsValueFields)
        if (json_object* v = m.Take(f.name)) o.*f.field = Manifest_Signed32(v, m.Where(f.name));
    if (json_object* v = m.Take("optionV")) o.optionV = Manifest_Signed32(v, m.Where("optionV"));
    if (json_object* v = m.Take("textT")) o.textT = Manifest_Text(v, m.Where("textT"));
    if (json_object* v = m.Take("constants")) {
        ManifestMembers constants(v, m.Where("constants"));
        // The macro declares name and constant itself. The members' names are the constants'
        // names, so they can't be checked against a fixed list; they are taken as they come, and
        // json-c walks them in the order of the file.
        json_object_object_foreach(v, name, constant) {
            constants.Take(name);
            o.constants.push_back({name, Manifest_Text(constant, constants.Where(name))});
        }
    }
    m.CheckAllTaken();
    Pack_OPTN(pack.writer, o, pack.header.version);
}

// A missing list writes no FEAT chunk, while an empty one writes a chunk with no features.
void PackFeatures(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "features");
    std::vector<const char*> features;
    for (size_t i = 0; i < json_object_array_length(value); ++i)
        features.push_back(Manifest_Text(json_object_array_get_idx(value, i), "features"));
    Pack_FEAT(pack.writer, features);
}

// Entries come with the sprites, fonts and backgrounds that use them; the
// chunk is written (empty without them) so that pages always find it.
void PackTexturePageEntries(json_object*, ManifestPack& pack) {
    // Entries added to pack.entries after this call would not reach the file, so a section that
    // adds them must stand before this one in the table.
    Pack_TPAG(pack.writer, pack.entries);
}

// The manifest's own pages come first; sprite pages follow them.
void ReadTexturePages(json_object* value, ManifestPack& pack) {
    // Pages are only gathered here. Writing waits for PackTexturePages, because sections in
    // between may add pages of their own; the manifest's pages keep the places they have in its
    // list.
    std::vector<TexturePage>& pages = pack.pages;
    if (value) {
        Manifest_Array(value, "texturePages");
        for (size_t i = 0; i < json_object_array_length(value); ++i) {
            std::string where = "texturePages[" + std::to_string(i) + "]";
            ManifestMembers m(json_object_array_get_idx(value, i), where);
            TexturePage page;
            Manifest_TakeUnsigned(m, "flags", page.flags);
            Manifest_TakeUnsigned(m, "mipLevels", page.mipLevels);
            Manifest_TakeUnsigned(m, "width", page.width);
            Manifest_TakeUnsigned(m, "height", page.height);
            Manifest_TakeUnsigned(m, "group", page.groupValue);
            if (json_object* v = m.Take("image")) {
                if (const char* name = Manifest_Text(v, m.Where("image"))) {
                    const std::vector<uint8_t>& bytes = pack.ReadFile(name);
                    // The page holds a pointer into the bytes that pack.files owns, so they must
                    // stay put until PackTexturePages has written them. An empty file leaves the
                    // page without data.
                    if (!bytes.empty()) page.data = {bytes.data(), uint32_t(bytes.size())};
                }
            }
            m.CheckAllTaken();
            pages.push_back(page);
        }
    }
}

// Runs after the sections that add pages; a page added later would be missing from TXTR.
void PackTexturePages(json_object*, ManifestPack& pack) {
    Pack_TXTR(pack.writer, pack.pages);
}

// "shaders": [{"name", "type", "vertex", "fragment", "attributes"}, ...], a
// shader's index is its place in the list. vertex and fragment name GLSL
// source files of the manifest folder; a null entry leaves its index empty.
}  // namespace

// Reads the whole list before writing, so that a shader's place in the manifest is its index in
// SHDR. With no list no chunk is written.
void Manifest_PackShaders(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "shaders");
    std::vector<ShaderRecordSource> shaders;
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
        ShaderRecordSource shader;
        json_object* item = json_object_array_get_idx(value, i);
        if (!item) {
            // The empty record is still added: dropping it would shift the index of each shader
            // after it. In a list of A, null, B, B must stay shader 2.
            shader.present = false;
            shaders.push_back(shader);
            continue;
        }
        std::string where = "shaders[" + std::to_string(i) + "]";
        ManifestMembers m(item, where);
        if (json_object* v = m.Take("name")) shader.name = Manifest_Text(v, m.Where("name"));
        if (!shader.name) Manifest_Fail(where, "has no name");
        Manifest_TakeUnsigned(m, "type", shader.type);
        // SHADER_TYPE_EXTENDED is a flag within the type word, so a manifest type may not carry
        // it.
        if (shader.type & SHADER_TYPE_EXTENDED) Manifest_Fail(m.Where("type"), "must be below 2147483648");
        const char* stages[2] = {"vertex", "fragment"};
        // Pointers to the record's fields let one loop read both stages; the manifest's "fragment"
        // goes into the field named pixel.
        const char** sources[2] = {&shader.vertex, &shader.pixel};
        for (int s = 0; s < 2; ++s) {
            json_object* v = m.Take(stages[s]);
            if (!v) continue;
            const char* file = Manifest_Text(v, m.Where(stages[s]));
            const std::vector<uint8_t>& bytes = pack.ReadFile(file ? file : "");
            // The copy into a string adds the terminating zero that the file's bytes lack. The
            // record keeps only a pointer to it, so pack.texts has to hold the string until
            // Pack_SHDR has run.
            pack.texts.emplace_back(bytes.begin(), bytes.end());
            *sources[s] = pack.texts.back().c_str();
        }
        if (json_object* v = m.Take("attributes")) {
            Manifest_Array(v, m.Where("attributes"));
            for (size_t a = 0; a < json_object_array_length(v); ++a)
                shader.attributes.push_back(Manifest_Text(json_object_array_get_idx(v, a), m.Where("attributes")));
        }
        m.CheckAllTaken();
        shaders.push_back(shader);
    }
    Pack_SHDR(pack.writer, shaders);
}

namespace {

// Places the table even when no text was written, where Finish alone would leave it out. As the
// last row it puts STRG at the end of the file.
void PackStringTable(json_object*, ManifestPack& pack) {
    pack.writer.PlaceStringTable();
}

// The chunks of the file, in file order. The header comes first: the
// pre-scan needs it before anything else, and later sections read its version.
const ManifestSection kManifestSections[] = {
    {"header", PackHeader},
    {"options", PackOptions},
    {"features", PackFeatures},
    {"languages", Manifest_PackLanguages},
    {"audioGroups", Manifest_PackSounds},
    {"scripts", Manifest_PackScripts},
    {"globalInit", Manifest_PackGlobalInit},
    {"gameEnd", Manifest_PackGameEnd},
    {"extensions", Manifest_PackExtensions},
    {nullptr, Manifest_PackObjects},
    {"texturePages", ReadTexturePages},
    {"sprites", Manifest_PackSprites},
    {"backgrounds", Manifest_PackBackgrounds},
    {"paths", Manifest_PackPaths},
    // Emitter designs before the systems that list them.
    {"particleEmitters", Manifest_PackParticleEmitters},
    {"particleSystems", Manifest_PackParticleSystems},
    {nullptr, Manifest_PackFonts},
    {nullptr, PackTexturePageEntries},
    {nullptr, PackTexturePages},
    {"shaders", Manifest_PackShaders},
    {"effects", Manifest_PackEffects},
    // Curves before sequences: curves a sequence's tracks own take the slots after them.
    {"animCurves", Manifest_PackAnimCurves},
    {"sequences", Manifest_PackSequences},
    {"timelines", Manifest_PackTimelines},
    {"tags", Manifest_PackTags},
    // Rooms after the assets they size themselves by (a stretched background
    // takes its image's size when the room is read), as the reader walks them.
    {nullptr, Manifest_PackRooms},
    {nullptr, Manifest_PackAudioFiles},
    {nullptr, PackStringTable},
};

}  // namespace

// Reads a file of the manifest folder whole, in binary so that no byte is changed. The bytes
// belong to pack.files and the caller gets a reference to them, not a copy, so they live as long
// as the pack.
const std::vector<uint8_t>& ManifestPack::ReadFile(const std::string& name) {
    std::ifstream file(folder + "/" + name, std::ios::binary);
    if (!file) Manifest_Fail(name, "cannot be read");
    files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return files.back();
}

// Returns false with error set when the text can't be parsed or a section refuses it. Callers must
// go by the result and not by image, which may already have been filled when a failure is found.
bool Manifest_PackGameJson(const std::string& json, const std::string& folder, std::vector<uint8_t>& image,
                           std::string& error, ManifestSideFiles* sideFiles) {
    json_tokener* tokener = json_tokener_new();
    // The length counts the terminating zero, which tells the tokener that the text ends here.
    // Without it, JSON that is cut short would be reported as waiting for more input, not as an
    // error of its own.
    json_object* root = json_tokener_parse_ex(tokener, json.c_str(), int(json.size()) + 1);
    json_tokener_error parseError = json_tokener_get_error(tokener);
    // The error code is read before the tokener is freed. The parsed tree is separate from it and
    // is released below.
    json_tokener_free(tokener);
    if (!root || parseError != json_tokener_success) {
        error = std::string("game.json: ") + json_tokener_error_desc(parseError);
        if (root) json_object_put(root);
        return false;
    }
    bool packed = true;
    try {
        ManifestPack pack;
        pack.folder = folder;
        ManifestMembers game(root, "game.json");
        // A row without a key gets null and works from what earlier sections left in pack. A keyed
        // section gets its member of game.json and decides for itself what a missing one means.
        for (const ManifestSection& section : kManifestSections)
            section.pack(section.key ? game.Take(section.key) : nullptr, pack);
        // Comes after the loop, since a member counts as taken only once its section's row has
        // been reached.
        game.CheckAllTaken();
        image = pack.writer.Finish();
        // Looked at after Finish, because Finish itself can add an error: a frame naming a texture
        // page entry that does not exist is found only there.
        if (!pack.writer.Error().empty()) Manifest_Fail("game.json", pack.writer.Error());
        // Moved out only once packing has succeeded, so a failed run leaves the caller's side
        // files as they were.
        if (sideFiles) *sideFiles = std::move(pack.sideFiles);
    } catch (const ManifestError& e) {
        error = e.what();
        packed = false;
    }
    // Released after the try block, where pack has already been destroyed, so nothing in pack can
    // outlive the JSON texts it may point to. Both outcomes pass through here.
    json_object_put(root);
    return packed;
}

// Fetches the text without parsing it, so that reading the file and packing its contents can be
// used separately. On failure json is left as it was.
bool Manifest_ReadGameJson(const std::string& folder, std::string& json, std::string& error) {
    std::ifstream file(folder + "/game.json", std::ios::binary);
    if (!file) {
        error = folder + "/game.json cannot be read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    json = text.str();
    return true;
}

// The && stops at the first failing step, so error tells of that one, and nothing is packed when
// game.json can't be read.
bool Manifest_Pack(const std::string& folder, std::vector<uint8_t>& image, std::string& error,
                   ManifestSideFiles* sideFiles) {
    std::string json;
    return Manifest_ReadGameJson(folder, json, error) &&
           Manifest_PackGameJson(json, folder, image, error, sideFiles);
}
