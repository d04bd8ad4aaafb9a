#include "runtime/sprite/sprite_table.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/data/chunk_layouts.h"
#include "runtime/sprite/sprite.h"

namespace {

// Slot i holds sprite i (or null) and its name; the map gives each name's slot.
struct SpriteTable {
    std::vector<std::unique_ptr<CSprite>> sprites;
    std::vector<std::unique_ptr<std::string>> names;
    std::unordered_map<std::string, int32_t> byName;
};
SpriteTable g_sprites;

}  // namespace

CSprite* Sprite_Get(int32_t index) {
    if (index < 0 || size_t(index) >= g_sprites.sprites.size()) return nullptr;
    return g_sprites.sprites[size_t(index)].get();
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Get(index) != nullptr;
}

int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    auto it = g_sprites.byName.find(name);
    return it == g_sprites.byName.end() ? -1 : it->second;
}

const char* Sprite_Get_Name(int32_t index) {
    if (!Sprite_Exists(index) || !g_sprites.names[size_t(index)]) return "<undefined>";
    return g_sprites.names[size_t(index)]->c_str();
}

int32_t Sprite_Count() {
    int32_t count = 0;
    for (const auto& s : g_sprites.sprites) count += s != nullptr;
    return count;
}

void SPRT_Load(const std::vector<SpriteRecord>& records, const uint8_t* image) {
    g_sprites.sprites.resize(records.size());
    g_sprites.names.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].present) continue;
        auto sprite = std::make_unique<CSprite>();
        sprite->LoadFromChunk(records[i], image);
        if (g_sprites.names[i]) g_sprites.byName.erase(*g_sprites.names[i]);
        g_sprites.names[i] = std::make_unique<std::string>(records[i].name ? records[i].name : "");
        // The first sprite of a name keeps it, as a probe finds the first entry.
        g_sprites.byName.emplace(*g_sprites.names[i], int32_t(i));
        sprite->m_index = int32_t(i);
        sprite->m_pName = g_sprites.names[i]->c_str();
        g_sprites.sprites[i] = std::move(sprite);
    }
}

void Sprite_Free_All() {
    g_sprites.sprites.clear();
    g_sprites.names.clear();
    g_sprites.byName.clear();
}

void Sprite_Shutdown() {
    Sprite_Free_All();
}
