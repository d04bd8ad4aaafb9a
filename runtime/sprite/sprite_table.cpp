/*
 * Holds the sprites in slots reached by index, with a name lookup beside them. Slots come from the
 * chunk load or are appended at run time; deleting empties a slot without moving the others, and
 * Sprite_EnsureSlot can fill the hole again. Sprite_NewSlot leaves the name out of the lookup
 * until Sprite_EnterName, so a load that fails can still be withdrawn with Sprite_GiveUpSlot.
 * Deleting or clearing also ends pending loads, which know their sprite only by index.
 */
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
    // Each name is its own heap string because m_pName points into it: growing the vector moves
    // the pointers, not the characters.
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

// Holes don't count: five slots with one deleted give 4 here, while Sprite_TableSize still gives
// 5.
int32_t Sprite_Count() {
    int32_t count = 0;
    for (const auto& s : g_sprites.sprites) count += s != nullptr;
    return count;
}

int32_t Sprite_TableSize() {
    return int32_t(g_sprites.sprites.size());
}

// Stops at the first sprite that fails; those already loaded stay in the table.
bool SPRT_Load(const std::vector<SpriteRecord>& records, const uint8_t* image, std::string* error) {
    g_sprites.sprites.resize(records.size());
    g_sprites.names.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // An absent record is skipped but keeps its slot, so indices match record positions.
        if (!records[i].present) continue;
        auto sprite = std::make_unique<CSprite>();
        std::string why;
        if (!sprite->LoadFromChunk(records[i], image, &why)) {
            if (error) *error = "sprite " + std::to_string(i) + ": " + why;
            return false;
        }
        if (g_sprites.names[i]) g_sprites.byName.erase(*g_sprites.names[i]);
        g_sprites.names[i] = std::make_unique<std::string>(records[i].name ? records[i].name : "");
        // The first sprite of a name keeps it, as a probe finds the first entry.
        g_sprites.byName.emplace(*g_sprites.names[i], int32_t(i));
        sprite->m_index = int32_t(i);
        sprite->m_pName = g_sprites.names[i]->c_str();
        g_sprites.sprites[i] = std::move(sprite);
    }
    return true;
}

void Sprite_InitTextures() {
    for (const auto& sprite : g_sprites.sprites)
        if (sprite) {
            sprite->CreateTextures();
            sprite->BuildFrameEntries();
        }
}

void Sprite_Free_All() {
    // Runs before the slots go, or a late image could fill a later sprite that took the same
    // index.
    Sprite_ResetLoads();
    g_sprites.sprites.clear();
    g_sprites.names.clear();
    g_sprites.byName.clear();
}

void Sprite_Shutdown() {
    for (const auto& sprite : g_sprites.sprites)
        if (sprite) sprite->FreeTextures();
    Sprite_Free_All();
}

// Appends and never reuses a hole: with 12 slots, the new sprite is index 12, named
// "__newsprite12".
int32_t Sprite_NewSlot() {
    const int32_t index = int32_t(g_sprites.sprites.size());
    g_sprites.names.push_back(std::make_unique<std::string>("__newsprite" + std::to_string(index)));
    auto sprite = std::make_unique<CSprite>();
    sprite->m_index = index;
    sprite->m_pName = g_sprites.names.back()->c_str();
    g_sprites.sprites.push_back(std::move(sprite));
    return index;
}

void Sprite_EnterName(int32_t index) {
    if (index < 0 || size_t(index) >= g_sprites.names.size() || !g_sprites.names[size_t(index)]) return;
    g_sprites.byName.emplace(*g_sprites.names[size_t(index)], index);
}

void Sprite_GiveUpSlot(int32_t index) {
    // Only the last slot can be withdrawn, as removing another would shift indices: of 8 slots, 7
    // passes and 6 is ignored. An empty table also returns here, before back() is used.
    if (index < 0 || size_t(index) + 1 != g_sprites.sprites.size()) return;
    g_sprites.byName.erase(*g_sprites.names.back());
    g_sprites.sprites.pop_back();
    g_sprites.names.pop_back();
}

int32_t Sprite_AddEmpty() {
    int32_t index = Sprite_NewSlot();
    Sprite_EnterName(index);
    return index;
}

bool Sprite_Delete(int32_t index) {
    CSprite* sprite = Sprite_Get(index);
    if (!sprite) return false;
    Sprite_CancelLoadsOf(index);
    sprite->FreeTextures();
    g_sprites.sprites[size_t(index)].reset();
    auto it = g_sprites.byName.find(*g_sprites.names[size_t(index)]);
    // Names may repeat, so the entry goes only if it is this slot's: when slots 2 and 9 share a
    // name mapped to 2, deleting 9 leaves it.
    if (it != g_sprites.byName.end() && it->second == index) g_sprites.byName.erase(it);
    g_sprites.names[size_t(index)].reset();
    return true;
}

int32_t Sprite_Duplicate(int32_t source) {
    const CSprite* from = Sprite_Get(source);
    if (!from) return -1;
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->Assign(*Sprite_Get(source));
    return index;
}

// Fills a hole but never grows the table; an index past the end gives null.
CSprite* Sprite_EnsureSlot(int32_t index) {
    if (index < 0 || size_t(index) >= g_sprites.sprites.size()) return nullptr;
    if (!g_sprites.sprites[size_t(index)]) {
        if (!g_sprites.names[size_t(index)])
            g_sprites.names[size_t(index)] = std::make_unique<std::string>("__newsprite" + std::to_string(index));
        auto sprite = std::make_unique<CSprite>();
        sprite->m_index = index;
        sprite->m_pName = g_sprites.names[size_t(index)]->c_str();
        g_sprites.sprites[size_t(index)] = std::move(sprite);
        g_sprites.byName.emplace(*g_sprites.names[size_t(index)], index);
    }
    return g_sprites.sprites[size_t(index)].get();
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    // The source is checked first, so a missing one doesn't leave a new empty sprite at the
    // destination.
    const CSprite* from = Sprite_Get(source);
    if (!from) return false;
    CSprite* to = Sprite_EnsureSlot(destination);
    if (!to) return false;
    to->Assign(*from);
    return true;
}
