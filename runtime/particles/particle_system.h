// Particle systems, their emitters and their particles.
//
// A system is a container of emitters that sits in a room as a layer element
// (kind 6) and is drawn when the layer walk reaches that element. An emitter
// owns a list of live particles and may emit into a region in bursts or in a
// stream. Particle quantities are per step: speeds in pixels a step, lives in
// steps; directions and angles in degrees, counter-clockwise, 0 to the right,
// with screen y growing downwards.
//
// Invariants:
//  - An emitter's particles[0 .. count) are its live particles, oldest first;
//    the records past the count stay allocated for reuse (pooled), so the
//    vector's size is the emitter's capacity.
//  - An emitter slot is free when it is neither created nor dying; a dying
//    emitter keeps its particles alive until the update finds none left.
//  - A system's element is the id of its layer element in the current room,
//    -1 while it stands on none (between a room's end and the next start).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CLayerParticleSystemElement;

struct CParticle {
    bool alive = false;
    int32_t type = 0;
    int32_t age = 0;
    int32_t life = 0;
    float x = 0, y = 0;
    float xprevious = 0, yprevious = 0;
    float speed = 0;
    float direction = 0;
    float angle = 0;
    int32_t colour = 0;
    float alpha = 0;
    float xsize = 0, ysize = 0;
    int32_t start_frame = 0;
    int32_t seed = 0;  // 0..99999, phases the wiggles
    // The cosine and sine of the heading the last move took, kept with that
    // heading: most particles keep theirs from step to step, and the two
    // are most of a move's cost. NaN until the first move.
    float heading = __builtin_nanf("");
    double heading_cos = 0, heading_sin = 0;
};

enum class EmitterShape : int32_t { Rectangle = 0, Ellipse = 1, Diamond = 2, Line = 3 };
enum class EmitterDistribution : int32_t { Linear = 0, Gaussian = 1, InverseGaussian = 2 };
enum class TimeUnit : int32_t { Seconds = 0, Steps = 1 };

struct CParticleEmitter {
    std::vector<CParticle*> particles;  // size = capacity
    int32_t particle_count = 0;
    bool created = false;
    bool dying = false;
    std::string name;  // emitters made from assets only
    bool enabled = true;
    int32_t mode = -1;  // -1 none, 0 stream, 1 burst
    float number = 0;
    bool relative = false;
    double delay_min = 0, delay_max = 0, delay_counter = 0;
    int32_t delay_unit = 1;
    double interval_min = 0, interval_max = 0, interval_counter = 0;
    int32_t interval_unit = 1;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = 0;
    int32_t shape = 0;
    int32_t type = 0;
};

struct CParticleSystem {
    int32_t asset = -1;
    std::vector<CParticleEmitter*> emitters;
    bool oldtonew = true;
    float depth = 0;
    float x = 0, y = 0;
    bool automatic_update = true;
    bool automatic_draw = true;
    int32_t colour = 0xFFFFFF;
    float alpha = 1;
    float angle = 0;
    bool global_space = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t element = -1;
    bool destroy_at_room_end = false;
    // Unique over the run: tells a holder of a slot index whether the system
    // there is still the one it made, since slots are reused.
    uint64_t serial = 0;
};

// ---- Systems ---------------------------------------------------------------------------
// Every operation on a missing system does nothing (or answers -1 / false).
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleSystemElement* element);
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent);
void ParticleSystem_Reset(int32_t index, bool moveToDepth0);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t index);
CParticleSystem* ParticleSystem_Get(int32_t index);
int32_t ParticleSystem_SlotCount();
void* const* ParticleSystem_Table();
int32_t ParticleSystem_Stats(int32_t* maxIndex, int32_t* slotCount);
// Emitters alive over every system.
int32_t ParticleEmitter_LiveCount();
void ParticleSystem_SetDepth(int32_t index, float depth);
// The end of an update phase: the queued systems move to their depths.
void ParticleSystem_FlushDepths();
void ParticleSystem_SetLayer(int32_t index, int32_t layerId);
int32_t ParticleSystem_GetLayer(int32_t index);
void ParticleSystem_SetMatrix(int32_t index, const float matrix[16]);
void ParticleSystem_ClearParticles(int32_t index);
int32_t ParticleSystem_CountParticles(int32_t index);
// Room changes: systems that end with the room go, the others leave their
// layers and come back on a layer of the same name (or at their depth).
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();

// ---- Emitters --------------------------------------------------------------------------
int32_t ParticleEmitter_Create(int32_t system);
CParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter);  // any slot below the count
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Enable(int32_t system, int32_t emitter, bool enabled);
void ParticleEmitter_Relative(int32_t system, int32_t emitter, bool relative);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, float min, float max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, float min, float max, int32_t unit);
// Rolls a delay or interval counter from its range (as the setters do).
double ParticleEmitter_RollCounter(double min, double max, int32_t unit);

// ---- Emission and update (particle_update.cpp) ----------------------------------------
// The random draws of creation: min when the range is empty, else uniform.
float Particle_RangeDraw(float min, float max);
float Particle_RandomInRange(float min, float max, int32_t distribution);
void ParticleEmitter_CreateParticles(CParticleSystem* system, CParticleEmitter* emitter, float x, float y,
                                     int32_t type, int32_t count, bool hasColour, int32_t colour);
void ParticleEmitter_EmitRegion(CParticleSystem* system, CParticleEmitter* emitter, float xmin, float ymin,
                                float width, float height, int32_t shape, int32_t distribution, int32_t type,
                                float number);
// A created, enabled emitter emits the number into its region at once.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number);
// Particles at a point through the system's first created, enabled emitter
// (made when there is none); false when the system or the type is missing.
bool ParticleSystem_CreateParticlesAt(int32_t system, float x, float y, int32_t type, int32_t count, bool hasColour,
                                      int32_t colour);
void ParticleSystem_Update(int32_t index);
// The frame's particle pass: every system with automatic update, in index order.
void ParticleSystem_UpdateAll();
