/*
 * Keeps a fixed-size table of names and scores in memory and stores it as a small binary file in
 * the save folder. Adding a score inserts it in rank order and sets a change flag, and saving
 * writes the file only while that flag is set. Loading overwrites entries from the top and leaves
 * those it cannot read as they were, so clearing first gives them the default name and zero.
 */
#include "runtime/host/highscore.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/host/host_paths.h"
#include "runtime/io/load_save.h"
#include "runtime/script/builtin_registry.h"

namespace {

struct Entry {
    // No value means the entry has no name, which the file stores as length zero.
    std::optional<std::string> name;
    int32_t score = 0;
};

Entry g_table[HIGHSCORE_ENTRIES] = {};
bool g_changed = false;

const char kDefaultName[] = "<nobody>";

// Low byte first, whatever the machine's own byte order; GetU32 reverses it.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
uint32_t GetU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
// Bytes that bring a name up to a multiple of four: length 5 gives 3, and length 8 gives 0 through
// the outer remainder.
uint32_t Padding(uint32_t length) {
    return (4 - length % 4) % 4;
}

}  // namespace

void HighScore_Clear() {
    for (Entry& entry : g_table) {
        entry.name = kDefaultName;
        entry.score = 0;
    }
}

std::string HighScore_FilePath() {
    const std::string& folder = Win32_GetSaveDirectory();
    return folder.empty() ? "" : folder + "hiscore.dat";
}

void HighScore_Load() {
    g_changed = false;
    std::string path = HighScore_FilePath();
    if (path.empty()) return;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    // The second word is the size of the whole file, header included, so a file cut short is
    // refused before any entry changes.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "HISC", 4) != 0 || bytes.size() < GetU32(&bytes[4]))
        return;
    // An entry is taken only when all of it lies inside the file.
    size_t at = 8;
    for (Entry& entry : g_table) {
        // The subtraction cannot wrap, because each pass leaves the offset at or before the end.
        if (bytes.size() - at < 4) break;
        uint32_t length = GetU32(&bytes[at]);
        if (length > HIGHSCORE_NAME_MAX) break;
        size_t scoreAt = at + 4 + length + Padding(length);
        if (scoreAt + 4 > bytes.size()) break;
        if (length == 0)
            entry.name.reset();
        else
            entry.name = std::string(reinterpret_cast<const char*>(&bytes[at + 4]), length);
        entry.score = int32_t(GetU32(&bytes[scoreAt]));
        at = scoreAt + 4;
    }
}

void HighScore_Save() {
    if (!g_changed) return;
    g_changed = false;
    std::string path = HighScore_FilePath();
    if (path.empty()) return;
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
    // Holds the place of the total size, which is known only once the entries are written.
    PutU32(out, 0);
    for (const Entry& entry : g_table) {
        if (!entry.name) {
            PutU32(out, 0);
            PutU32(out, 0);
            continue;
        }
        uint32_t length = uint32_t(entry.name->size());
        PutU32(out, length);
        out.insert(out.end(), entry.name->begin(), entry.name->end());
        out.insert(out.end(), Padding(length), 0xF0);
        PutU32(out, uint32_t(entry.score));
    }
    uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
    // A kill in the middle of a save must not leave half a table for the next start.
    LoadSave_WriteWholeFile(path, out.data(), int64_t(out.size()));
}

void HighScore_Add(const char* name, int32_t score) {
    // Equal scores keep their order: adding 30 to 50, 30, 20 puts it third, below the older 30.
    int position = 0;
    while (position < HIGHSCORE_ENTRIES && g_table[position].score >= score) ++position;
    if (position == HIGHSCORE_ENTRIES) return;
    // Shifting from the bottom up drops the last entry and overwrites none before it is copied.
    for (int i = HIGHSCORE_ENTRIES - 1; i > position; --i) g_table[i] = g_table[i - 1];
    g_table[position].name = std::string(name ? name : "");
    g_table[position].score = score;
    g_changed = true;
}

// Positions count from 1. The pointer belongs to the table, so copy the text before the table
// changes.
const char* HighScore_GetName(int position) {
    if (position < 1 || position > HIGHSCORE_ENTRIES) return nullptr;
    const Entry& entry = g_table[position - 1];
    return entry.name ? entry.name->c_str() : nullptr;
}

int32_t HighScore_GetValue(int position) {
    if (position < 1 || position > HIGHSCORE_ENTRIES) return 0;
    return g_table[position - 1].score;
}

bool HighScore_Changed() {
    return g_changed;
}
