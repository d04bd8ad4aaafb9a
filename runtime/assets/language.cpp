/*
 * Keeps one language table for the whole program: a load copies the chunk's key and language
 * vectors into it, and the lookups read that copy until the next load or reset. The texts are
 * pointed to, not copied, so their memory must outlive the table. Indices are checked before use,
 * and one outside the table answers null.
 */
#include "runtime/assets/language.h"

#include <vector>

#include "runtime/data/chunk_layouts.h"

namespace {

struct LanguageTable {
    int32_t state = -1;
    std::vector<const char*> keys;
    std::vector<LanguageRecord> languages;
};
LanguageTable g_table;

}  // namespace

void Language_Manager::Reset() {
    g_table = LanguageTable{};
}

void Language_Manager::Load(const LanguageChunk& chunk) {
    Reset();
    // Comes after the reset, so an empty chunk also drops the previous table.
    if (chunk.keys.empty() || chunk.languages.empty()) return;
    g_table.keys = chunk.keys;
    g_table.languages = chunk.languages;
    g_table.state = 0;
}

int32_t Language_Manager::State() {
    return g_table.state;
}
int32_t Language_Manager::LanguageCount() {
    return int32_t(g_table.languages.size());
}
int32_t Language_Manager::EntryCount() {
    return int32_t(g_table.keys.size());
}
const char* Language_Manager::Key(int32_t entry) {
    return entry >= 0 && entry < EntryCount() ? g_table.keys[size_t(entry)] : nullptr;
}
const char* Language_Manager::LanguageName(int32_t language) {
    return language >= 0 && language < LanguageCount() ? g_table.languages[size_t(language)].name : nullptr;
}
const char* Language_Manager::Text(int32_t language, int32_t entry) {
    if (language < 0 || language >= LanguageCount() || entry < 0 || entry >= EntryCount()) return nullptr;
    return g_table.languages[size_t(language)].texts[size_t(entry)];
}
