// System font files through fontconfig. A script's name chooses among the
// files fontconfig lists, by exact file name; it never becomes a path of
// its own, so "../" or an absolute name reaches nothing.
#include "runtime/font/font_system.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The longest name a font's path is built from.
constexpr size_t kMaxFontName = 2048 - 32;

bool AcceptableName(const char* name) {
    if (!name || !*name) return false;
    size_t n = std::strlen(name);
    if (n > kMaxFontName) return false;
    return !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// The full path of the listed font file whose own name is exactly fileName.
std::string FindListed(const std::string& fileName) {
    std::string found;
    if (!FcInit()) return found;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont && found.empty(); ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            const char* path = reinterpret_cast<const char*>(file);
            const char* base = std::strrchr(path, '/');
            base = base ? base + 1 : path;
            if (fileName == base) found = path;
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

std::string FindFile(const char* name) {
    if (!AcceptableName(name)) return {};
    std::string path = FindListed(name);
    if (path.empty()) path = FindListed(std::string(name) + ".ttf");
    return path;
}

}  // namespace

bool FontFile_Exists(const char* name) { return !FindFile(name).empty(); }

bool FontFile_Load(const char* name, std::vector<uint8_t>& contents) {
    std::string path = FindFile(name);
    if (path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

std::string FontFile_Match(const char* patternText) {
    std::string found;
    if (!FcInit()) return found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternText));
    if (!pattern) return found;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}
