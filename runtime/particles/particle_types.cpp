// The particle type table and its setters.
#include "runtime/particles/particle_types.h"

#include <cstddef>
#include <vector>

namespace {

// The table owns these objects, and a type's index is its position here. A null entry is a free
// slot. Growth moves the table but not the types, so a CParticleType pointer lasts until its type
// is destroyed.
std::vector<CParticleType*> g_types;
ParticleTypesGoneHook g_goneHook = nullptr;

void Reset(CParticleType& type) {
    // The blend flag and the last three colour params survive a clear.
    const bool additive = type.additive;
    // Saved first because the assignment below overwrites the whole array: params {1, 2, 3, 4, 5,
    // 6} end as three 0xFFFFFF, then 4, 5, 6.
    const int32_t p4 = type.colour_params[3], p5 = type.colour_params[4], p6 = type.colour_params[5];
    type = CParticleType{};
    type.additive = additive;
    type.colour_params[3] = p4, type.colour_params[4] = p5, type.colour_params[5] = p6;
}

}  // namespace

int32_t ParticleType_Create() {
    size_t slot = 0;
    while (slot < g_types.size() && g_types[slot]) ++slot;
    // With no hole, slot equals the size, so an entry must be added before it can be written. With
    // slots 0 to 2 and 1 free, two calls return 1, then 3.
    if (slot == g_types.size()) g_types.push_back(nullptr);
    g_types[slot] = new CParticleType{};
    // Allocated zero-filled and then cleared: the kept fields start at zero.
    g_types[slot]->colour_params[3] = g_types[slot]->colour_params[4] = g_types[slot]->colour_params[5] = 0;
    g_types[slot]->additive = false;
    return int32_t(slot);
}

CParticleType* ParticleType_Get(int32_t index) {
    if (index < 0 || size_t(index) >= g_types.size()) return nullptr;
    return g_types[size_t(index)];
}

bool ParticleType_Exists(int32_t index) {
    return ParticleType_Get(index) != nullptr;
}

void ParticleType_Clear(int32_t index) {
    if (CParticleType* type = ParticleType_Get(index)) Reset(*type);
}

void ParticleType_Destroy(int32_t index) {
    CParticleType* type = ParticleType_Get(index);
    if (!type) return;
    delete type;
    // The slot stays, so higher indices don't shift. Particles still holding this index age
    // without moving, until a new type takes the slot and they follow that one.
    g_types[size_t(index)] = nullptr;
}

void ParticleType_DestroyAll() {
    for (CParticleType* type : g_types) delete type;
    g_types.clear();
    g_types.shrink_to_fit();
    // Runs after the table is emptied, so types the hook creates are numbered from 0 again.
    if (g_goneHook) g_goneHook();
}

void ParticleType_SetGoneHook(ParticleTypesGoneHook hook) {
    g_goneHook = hook;
}

int32_t ParticleType_SlotCount() {
    return int32_t(g_types.size());
}

// Holds ParticleType_SlotCount entries. Fetch it again after a create or ParticleType_DestroyAll,
// which can move or free the array.
void* const* ParticleType_Table() {
    return reinterpret_cast<void* const*>(g_types.data());
}

// Slots {A, null, B, null} return 2, with maxIndex 2 and slotCount 4. Either pointer may be null.
int32_t ParticleType_Stats(int32_t* maxIndex, int32_t* slotCount) {
    int32_t live = 0, highest = -1;
    for (size_t i = 0; i < g_types.size(); ++i)
        if (g_types[i]) ++live, highest = int32_t(i);
    if (maxIndex) *maxIndex = highest;
    if (slotCount) *slotCount = int32_t(g_types.size());
    return live;
}

// Declares type in the caller's scope and returns from the caller, so it can't be wrapped in a
// block and suits only void functions.
#define WITH_TYPE(t)                          \
    CParticleType* type = ParticleType_Get(t); \
    if (!type) return

void ParticleType_Shape(int32_t t, int32_t shape) {
    WITH_TYPE(t);
    type->shape = shape;
    // A sprite takes precedence over the shape, so whichever of the two setters ran last decides
    // what is drawn.
    type->sprite = -1;
}
void ParticleType_Sprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random) {
    WITH_TYPE(t);
    type->sprite = sprite, type->animate = animate, type->stretch = stretch, type->random = random;
}
void ParticleType_Subimage(int32_t t, int32_t frame) {
    WITH_TYPE(t);
    type->frame = frame;
}
void ParticleType_Size(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    type->size_xmin = type->size_ymin = min;
    type->size_xmax = type->size_ymax = max;
    type->size_xincr = type->size_yincr = incr;
    type->size_xwiggle = type->size_ywiggle = wiggle;
}
void ParticleType_SizeX(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    type->size_xmin = min, type->size_xmax = max, type->size_xincr = incr, type->size_xwiggle = wiggle;
}
void ParticleType_SizeY(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    type->size_ymin = min, type->size_ymax = max, type->size_yincr = incr, type->size_ywiggle = wiggle;
}
void ParticleType_Scale(int32_t t, float xscale, float yscale) {
    WITH_TYPE(t);
    type->xscale = xscale, type->yscale = yscale;
}
void ParticleType_Life(int32_t t, int32_t min, int32_t max) {
    WITH_TYPE(t);
    type->life_min = min, type->life_max = max;
}
void ParticleType_Step(int32_t t, int32_t number, int32_t stepType) {
    // A negative number gives a chance instead: -4 spawns one particle in roughly one step of
    // four. A stepType equal to t is stored, but the update stops on it with an error.
    WITH_TYPE(t);
    type->step_number = number, type->step_type = stepType;
}
void ParticleType_Death(int32_t t, int32_t number, int32_t deathType) {
    WITH_TYPE(t);
    type->death_number = number, type->death_type = deathType;
}
void ParticleType_Speed(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    // The range is drawn at birth, while incr and wiggle are read at each update and so affect
    // live particles too.
    type->speed_min = min, type->speed_max = max, type->speed_incr = incr, type->speed_wiggle = wiggle;
}
void ParticleType_Direction(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    type->dir_min = min, type->dir_max = max, type->dir_incr = incr, type->dir_wiggle = wiggle;
}
void ParticleType_Orientation(int32_t t, float min, float max, float incr, float wiggle, bool relative) {
    WITH_TYPE(t);
    type->ang_min = min, type->ang_max = max, type->ang_incr = incr, type->ang_wiggle = wiggle;
    type->ang_relative = relative;
}
void ParticleType_Gravity(int32_t t, float amount, float direction) {
    WITH_TYPE(t);
    type->grav_amount = amount, type->grav_dir = direction;
}
void ParticleType_Colour(int32_t t, ParticleColourMode mode, const int32_t* params, int32_t count) {
    WITH_TYPE(t);
    type->colour_mode = int32_t(mode);
    // With a count of 2, params 3 to 6 keep their earlier values, even when the mode changes.
    for (int32_t i = 0; i < count && i < 6; ++i) type->colour_params[i] = params[i];
}
void ParticleType_Alpha1(int32_t t, float a) {
    WITH_TYPE(t);
    type->alpha1 = type->alpha2 = type->alpha3 = a;
}
void ParticleType_Alpha2(int32_t t, float a1, float a2) {
    WITH_TYPE(t);
    // The midpoint makes the two half-life fades one straight line: 1 and 0 store 1, 0.5, 0.
    type->alpha1 = a1, type->alpha2 = (a1 + a2) / 2, type->alpha3 = a2;
}
void ParticleType_Alpha3(int32_t t, float a1, float a2, float a3) {
    WITH_TYPE(t);
    type->alpha1 = a1, type->alpha2 = a2, type->alpha3 = a3;
}
void ParticleType_Blend(int32_t t, bool additive) {
    WITH_TYPE(t);
    type->additive = additive;
}

#undef WITH_TYPE
