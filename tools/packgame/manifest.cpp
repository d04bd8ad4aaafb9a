#include "tools/packgame/manifest.h"

#include <json-c/json.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/packgame/chunk_writers.h"

namespace {

struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ManifestError(where + ": " + what); }

// An object's members, each to be taken once; what is left over is unknown.
class Members {
public:
    Members(json_object* object, std::string where) : m_where(std::move(where)) {
        if (!object || !json_object_is_type(object, json_type_object)) Fail(m_where, "must be an object");
        json_object_object_foreach(object, key, value) m_left.emplace_back(key, value);
    }

    json_object* Take(const char* key) {
        for (size_t i = 0; i < m_left.size(); ++i) {
            if (m_left[i].first == key) {
                json_object* value = m_left[i].second;
                m_left.erase(m_left.begin() + long(i));
                return value;
            }
        }
        return nullptr;
    }

    std::string Where(const char* key) const { return m_where + "." + key; }

    void CheckAllTaken() const {
        if (!m_left.empty()) Fail(m_where, "unknown key \"" + m_left.front().first + "\"");
    }

private:
    std::string m_where;
    std::vector<std::pair<std::string, json_object*>> m_left;
};

uint64_t Unsigned(json_object* value, const std::string& where, uint64_t max) {
    // Large masks may be written as text ("0x..."), since JSON numbers lose them.
    if (json_object_is_type(value, json_type_string)) {
        const char* text = json_object_get_string(value);
        char* end = nullptr;
        errno = 0;
        unsigned long long parsed = std::strtoull(text, &end, 0);
        if (errno || !*text || *end || parsed > max) Fail(where, "is not an unsigned number in range");
        return parsed;
    }
    if (!json_object_is_type(value, json_type_int)) Fail(where, "must be a whole number");
    if (json_object_get_int64(value) < 0) Fail(where, "must not be negative");
    uint64_t parsed = json_object_get_uint64(value);
    if (parsed > max) Fail(where, "is out of range");
    return parsed;
}

int32_t Signed32(json_object* value, const std::string& where) {
    if (json_object_is_type(value, json_type_string)) return int32_t(uint32_t(Unsigned(value, where, 0xffffffffu)));
    if (!json_object_is_type(value, json_type_int)) Fail(where, "must be a whole number");
    int64_t parsed = json_object_get_int64(value);
    if (parsed < INT32_MIN || parsed > INT32_MAX) Fail(where, "is out of range");
    return int32_t(parsed);
}

bool Boolean(json_object* value, const std::string& where) {
    if (!json_object_is_type(value, json_type_boolean)) Fail(where, "must be true or false");
    return json_object_get_boolean(value);
}

const char* Text(json_object* value, const std::string& where) {
    if (json_object_is_type(value, json_type_null)) return nullptr;
    if (!json_object_is_type(value, json_type_string)) Fail(where, "must be a text");
    return json_object_get_string(value);
}

json_object* Array(json_object* value, const std::string& where) {
    if (!json_object_is_type(value, json_type_array)) Fail(where, "must be an array");
    return value;
}

template <class T>
void TakeUnsigned(Members& m, const char* key, T& field) {
    if (json_object* v = m.Take(key)) field = T(Unsigned(v, m.Where(key), T(~T(0))));
}

void ReadHeader(json_object* object, GameHeader& h) {
    Members m(object, "header");
    TakeUnsigned(m, "version", h.version);
    TakeUnsigned(m, "debuggerQuiet", h.debuggerQuiet);
    if (json_object* v = m.Take("config")) h.configName = Text(v, m.Where("config"));
    TakeUnsigned(m, "nextInstanceId", h.nextInstanceId);
    TakeUnsigned(m, "secondIdCounter", h.secondIdCounter);
    if (json_object* v = m.Take("gameId")) {
        Array(v, m.Where("gameId"));
        if (json_object_array_length(v) != 5) Fail(m.Where("gameId"), "must hold five words");
        for (size_t i = 0; i < 5; ++i)
            h.gameId[i] = uint32_t(Unsigned(json_object_array_get_idx(v, i), m.Where("gameId"), 0xffffffffu));
    }
    if (json_object* v = m.Take("name")) h.gameName = Text(v, m.Where("name"));
    TakeUnsigned(m, "gameModel", h.gameModel);
    TakeUnsigned(m, "windowWidth", h.windowWidth);
    TakeUnsigned(m, "windowHeight", h.windowHeight);
    TakeUnsigned(m, "windowFlags", h.windowFlags);
    if (json_object* v = m.Take("displayName")) h.displayName = Text(v, m.Where("displayName"));
    TakeUnsigned(m, "optionWord", h.optionWord);
    TakeUnsigned(m, "featureMask", h.featureMask);
    TakeUnsigned(m, "word120", h.word120);
    TakeUnsigned(m, "word124", h.word124);
    if (json_object* v = m.Take("roomOrder")) {
        Array(v, m.Where("roomOrder"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            h.roomOrder.push_back(uint32_t(Unsigned(json_object_array_get_idx(v, i), m.Where("roomOrder"), 0xffffffffu)));
    }
    if (json_object* v = m.Take("gameSpeed")) {
        if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
            Fail(m.Where("gameSpeed"), "must be a number");
        h.gameSpeed = float(json_object_get_double(v));
    }
    m.CheckAllTaken();
    if (h.version < 8) Fail("header.version", "must be 8 or above");
}

void ReadOptions(json_object* object, OptionsChunk& o) {
    Members m(object, "options");
    if (json_object* v = m.Take("layout")) {
        const char* layout = Text(v, m.Where("layout"));
        if (!layout || (std::strcmp(layout, "new") && std::strcmp(layout, "old")))
            Fail(m.Where("layout"), "must be \"new\" or \"old\"");
        o.newLayout = std::strcmp(layout, "new") == 0;
    }
    TakeUnsigned(m, "layoutVersion", o.layoutVersion);
    for (const OptionsFlagField& f : kOptionsFlagFields)
        if (json_object* v = m.Take(f.name)) o.*f.field = Boolean(v, m.Where(f.name));
    for (const OptionsValueField& f : kOptionsValueFields)
        if (json_object* v = m.Take(f.name)) o.*f.field = Signed32(v, m.Where(f.name));
    if (json_object* v = m.Take("optionV")) o.optionV = Signed32(v, m.Where("optionV"));
    if (json_object* v = m.Take("textT")) o.textT = Text(v, m.Where("textT"));
    if (json_object* v = m.Take("constants")) {
        Members constants(v, m.Where("constants"));
        json_object_object_foreach(v, name, value) {
            constants.Take(name);
            o.constants.push_back({name, Text(value, constants.Where(name))});
        }
    }
    m.CheckAllTaken();
}

void ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) Fail(path, "cannot be read");
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void ReadTexturePages(json_object* array, const std::string& folder, std::vector<TexturePage>& pages,
                      std::deque<std::vector<uint8_t>>& images) {
    Array(array, "texturePages");
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        std::string where = "texturePages[" + std::to_string(i) + "]";
        Members m(json_object_array_get_idx(array, i), where);
        TexturePage page;
        TakeUnsigned(m, "flags", page.flags);
        TakeUnsigned(m, "scale", page.scale);
        TakeUnsigned(m, "width", page.width);
        TakeUnsigned(m, "height", page.height);
        TakeUnsigned(m, "group", page.groupValue);
        if (json_object* v = m.Take("image")) {
            const char* name = Text(v, m.Where("image"));
            if (name) {
                images.emplace_back();
                ReadFile(folder + "/" + name, images.back());
                page.data = {images.back().data(), uint32_t(images.back().size())};
                if (images.back().empty()) page.data = {};
            }
        }
        m.CheckAllTaken();
        pages.push_back(page);
    }
}

}  // namespace

bool Manifest_PackGameJson(const std::string& json, const std::string& folder, std::vector<uint8_t>& image,
                           std::string& error) {
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, json.c_str(), int(json.size()) + 1);
    json_tokener_error parseError = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    if (!root || parseError != json_tokener_success) {
        error = std::string("game.json: ") + json_tokener_error_desc(parseError);
        if (root) json_object_put(root);
        return false;
    }
    try {
        Members m(root, "game.json");
        GameHeader header;
        OptionsChunk options;
        std::vector<const char*> features;
        std::vector<TexturePage> pages;
        std::deque<std::vector<uint8_t>> images;
        bool hasOptions = false;
        json_object* v = m.Take("header");
        if (!v) Fail("game.json", "has no header");
        ReadHeader(v, header);
        if ((v = m.Take("options"))) {
            ReadOptions(v, options);
            hasOptions = true;
        }
        if ((v = m.Take("features"))) {
            Array(v, "features");
            for (size_t i = 0; i < json_object_array_length(v); ++i)
                features.push_back(Text(json_object_array_get_idx(v, i), "features"));
        }
        if ((v = m.Take("texturePages"))) ReadTexturePages(v, folder, pages, images);
        m.CheckAllTaken();

        FormWriter writer;
        Pack_GEN8(writer, header);
        if (hasOptions) Pack_OPTN(writer, options, header.version);
        if (!features.empty()) Pack_FEAT(writer, features);
        std::vector<TexturePageEntry> entries;
        Pack_TPAG(writer, entries);
        Pack_TXTR(writer, pages);
        writer.PlaceStringTable();
        image = writer.Finish();
        if (!writer.Error().empty()) Fail("game.json", writer.Error());
    } catch (const ManifestError& e) {
        error = e.what();
        json_object_put(root);
        return false;
    }
    json_object_put(root);
    return true;
}

bool Manifest_Pack(const std::string& folder, std::vector<uint8_t>& image, std::string& error) {
    std::ifstream file(folder + "/game.json", std::ios::binary);
    if (!file) {
        error = folder + "/game.json cannot be read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    try {
        return Manifest_PackGameJson(text.str(), folder, image, error);
    } catch (const ManifestError& e) {
        error = e.what();
        return false;
    }
}
