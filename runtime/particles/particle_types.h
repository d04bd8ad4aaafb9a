// Particle types: the templates that decide how a particle looks and moves.
// Particles keep only their type's index, so a change to a type reaches every
// live particle of it wherever the rules read the type rather than a value
// copied at birth. Indices are reused: a new type takes the lowest free slot.
#pragma once

#include <cstdint>

// Shape codes 0-13; each names a 64 x 64 white texture with the form in its alpha.
constexpr int32_t kParticleShapeCount = 14;

enum class ParticleColourMode : int32_t {
    One = 0,    // colour 1, fixed
    Two = 1,    // colour 1 to colour 2 over the life
    Three = 2,  // 1 to 2 in the first half, 2 to 3 in the second
    Rgb = 3,    // random channels at birth (min, max pairs)
    Hsv = 4,    // random hue, saturation, value at birth
    Mix = 5,    // a random mix of colours 1 and 2 at birth
};

struct CParticleType {
    int32_t sprite = -1;  // -1: the shape is drawn
    int32_t frame = 0;
    bool animate = true;
    bool stretch = false;
    bool random = false;
    int32_t shape = 0;
    float size_xmin = 1, size_xmax = 1;
    float size_ymin = 1, size_ymax = 1;
    float size_xincr = 0, size_yincr = 0;
    float size_xwiggle = 0, size_ywiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t life_min = 100, life_max = 100;
    int32_t death_type = 0, death_number = 0;
    int32_t step_type = 0, step_number = 0;
    float speed_min = 0, speed_max = 0, speed_incr = 0, speed_wiggle = 0;
    float dir_min = 0, dir_max = 0, dir_incr = 0, dir_wiggle = 0;
    float grav_amount = 0;
    float grav_dir = 270;
    float ang_min = 0, ang_max = 0, ang_incr = 0, ang_wiggle = 0;
    bool ang_relative = false;
    int32_t colour_mode = 0;
    int32_t colour_params[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
};

int32_t ParticleType_Create();
// Every field back to its default but the blend flag and colour params 4-6.
void ParticleType_Clear(int32_t index);
void ParticleType_Destroy(int32_t index);
// Frees every type and the table; the effects make their types again.
void ParticleType_DestroyAll();
bool ParticleType_Exists(int32_t index);
// Null for an index out of range or a free slot.
CParticleType* ParticleType_Get(int32_t index);
int32_t ParticleType_SlotCount();
// The live types; the highest live index (-1 when none) and the slot count.
int32_t ParticleType_Stats(int32_t* maxIndex, int32_t* slotCount);
// The table's slots, for reference checks (null entries are free).
void* const* ParticleType_Table();

// Called by ParticleType_DestroyAll so the effects know their types are gone.
using ParticleTypesGoneHook = void (*)();
void ParticleType_SetGoneHook(ParticleTypesGoneHook hook);

// Setters: each does nothing for a missing type and stores its values as
// given, unchecked (the rules that read them decide what odd values do).
void ParticleType_Shape(int32_t t, int32_t shape);
void ParticleType_Sprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Subimage(int32_t t, int32_t frame);
void ParticleType_Size(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SizeX(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SizeY(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_Scale(int32_t t, float xscale, float yscale);
void ParticleType_Life(int32_t t, int32_t min, int32_t max);
void ParticleType_Step(int32_t t, int32_t number, int32_t type);
void ParticleType_Death(int32_t t, int32_t number, int32_t type);
void ParticleType_Speed(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_Direction(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_Orientation(int32_t t, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_Gravity(int32_t t, float amount, float direction);
// Mode and up to six params (the rest untouched).
void ParticleType_Colour(int32_t t, ParticleColourMode mode, const int32_t* params, int32_t count);
void ParticleType_Alpha1(int32_t t, float a);
void ParticleType_Alpha2(int32_t t, float a1, float a2);
void ParticleType_Alpha3(int32_t t, float a1, float a2, float a3);
void ParticleType_Blend(int32_t t, bool additive);
