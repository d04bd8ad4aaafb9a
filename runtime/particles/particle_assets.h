// Particle system assets: designs read from the game data (PSEM emitter
// designs with their particle types, PSYS systems listing PSEM indices), made
// into live systems by scripts, by rooms' particle-system elements and by
// sequences, or fired once into a live system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CLayerParticleSystemElement;
struct ParticleEmittersChunk;
struct ParticleSystemsChunk;
struct RValue;

struct CParticleSystemAsset {
    std::string name;
    bool hasName = false;
    int32_t originX = 0, originY = 0;
    int32_t drawOrder = 0;  // 0: oldest first
    bool globalSpace = false;
    int32_t index = 0;
    std::vector<int32_t> emitters;  // PSEM indices
};

// The emitter designs: one type each, made in record order (type i for
// record i while the type table is still empty, as at game start).
void PSEM_Load(const ParticleEmittersChunk& chunk);
void PSYS_Load(const ParticleSystemsChunk& chunk);
// Every design and asset forgotten (types stay: they are the type table's).
void ParticleAsset_FreeAll();
int32_t ParticleAsset_Count();
const CParticleSystemAsset* ParticleAsset_Get(int32_t index);

// A live system made from the asset; -1 when none could be made. With an
// element (a room's own) the system is made for it; otherwise it goes on
// the layer (-1: a dynamic layer at depth 0 of the current room).
int32_t ParticleSystem_Instantiate(int32_t asset, int32_t layerId, bool persistent,
                                   CLayerParticleSystemElement* element);
// The asset's emitters fired once into the system at (x, y).
void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset);
// particle_get_info's struct of a live system (true) or an asset (false).
void ParticleInfo_System(RValue& result, int32_t system);
void ParticleInfo_Asset(RValue& result, int32_t asset);
