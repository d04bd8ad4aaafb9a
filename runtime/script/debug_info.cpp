// Line maps of source texts and the lookups the error report and the
// debugger's stepping make through them.
#include "runtime/script/debug_info.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Bytes of the UTF-8 character that starts with this byte (1 for a stray byte).
size_t CharBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The line starting at `line` ("#line name number" from its second
// character on): the number and name it sets, or false.
bool ReadDirective(const char* line, int32_t* number, std::string* name) {
    if (line[0] == '\0' || line[0] == '\n' || std::strncmp(line + 1, "#line ", 6) != 0) return false;
    const char* p = line + 7;
    const char* nameStart = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::string found(nameStart, p);
    while (*p == ' ' || *p == '\t') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-') return false;
    *number = int32_t(std::strtol(p, nullptr, 10));
    *name = std::move(found);
    return true;
}

// Line maps by text address, built on first lookup and kept. The text is
// kept beside its map: another text later at the same address gets a map of
// its own, never the old one.
struct CachedMap {
    std::string text;
    LineMap map;
};
std::unordered_map<const char*, std::unique_ptr<CachedMap>>& Cache() {
    static std::unordered_map<const char*, std::unique_ptr<CachedMap>> cache(128);
    return cache;
}
const LineMap& MapOf(const char* text) {
    std::unique_ptr<CachedMap>& slot = Cache()[text];
    if (!slot || slot->text != text) slot.reset(new CachedMap{text, DebugInfo_BuildLineMap(text)});
    return slot->map;
}

}  // namespace

LineMap DebugInfo_BuildLineMap(const char* text) {
    LineMap map;
    map.entries.push_back({0, 1, {}});
    int32_t line = 1;
    std::string name;
    uint32_t character = 0;
    for (const char* p = text; *p; ++character) {
        if (*p == '\n') {
            ++line;
            int32_t number = 0;
            std::string directive;
            if (ReadDirective(p + 1, &number, &directive)) line = number, name = std::move(directive);
            map.entries.push_back({character, line, name});
        }
        const size_t bytes = CharBytes(static_cast<unsigned char>(*p));
        for (size_t i = 0; i < bytes && *p; ++i) ++p;
    }
    map.lineCount = int32_t(map.entries.size());
    map.characters = character;
    map.entries.push_back({character, line, {}});
    return map;
}

const LineTableEntry* DebugInfo_FindLineEntry(const LineTableEntry* table, int32_t count, uint32_t offset) {
    const LineTableEntry* found = nullptr;
    for (int32_t i = 0; table && i < count && table[i].offset <= offset; ++i) found = &table[i];
    return found;
}

int32_t DebugInfo_GetLineNumber(const LineTableEntry* entry, const char* text, std::string* name) {
    if (!entry || !text) return -1;
    const LineMap& map = MapOf(text);
    const uint32_t p = entry->position;
    int32_t lo = 0, hi = map.lineCount - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const LineMapEntry& e = map.entries[size_t(mid)];
        if (e.position <= p && p < map.entries[size_t(mid) + 1].position) {
            if (name) *name = e.name;
            return e.line;
        }
        if (p < e.position)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

std::string DebugInfo_GetLineText(const LineTableEntry* entry, const char* text) {
    if (!entry || !text) return "<unknown source line>";
    const LineMap& map = MapOf(text);
    uint32_t p = entry->position;
    if (p > map.characters) p = map.characters > 0 ? map.characters - 1 : 0;
    // The line starts after the last newline among the first p characters.
    const char* start = text;
    const char* at = text;
    for (uint32_t c = 0; c < p && *at; ++c) {
        if (*at == '\n') start = at + 1;
        const size_t bytes = CharBytes(static_cast<unsigned char>(*at));
        for (size_t i = 0; i < bytes && *at; ++i) ++at;
    }
    std::string line;
    for (const char* q = start; *q && *q != '\n';) {
        size_t bytes = 1;
        // A character cut short by the text's end counts as what is there.
        while (bytes < CharBytes(static_cast<unsigned char>(*q)) && q[bytes]) ++bytes;
        if (line.size() + bytes > 255) break;
        line.append(q, bytes);
        q += bytes;
    }
    return line;
}
