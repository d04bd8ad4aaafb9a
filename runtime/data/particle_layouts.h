// PSEM and PSYS: particle emitter designs (each with its particle type) and
// particle system designs, each a list of PSEM indices. One layout per chunk
// for the runtime's reader and the packer's writer (see chunk_layouts.h).
//
// Both bodies begin with a word of their own (written 1, not used by the
// reader) and a u32 count, then count file offsets of records.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/data/chunk_in.h"

// One emitter design in memory, with its fields in record order. Each takes one 4-byte word in the
// record, the bool members included, so a field's place here times four is its offset: mode is the
// fourth member, index 3, at 12.
struct ParticleEmitterSource {
    const char* name = nullptr;
    bool enabled = true;
    int32_t mode = 0;  // 0 stream, 1 burst
    float number = 1;
    bool relative = false;
    float delayMin = 0, delayMax = 0;
    int32_t delayUnit = 1;  // 0 seconds, 1 steps
    float intervalMin = 0, intervalMax = 0;
    int32_t intervalUnit = 1;
    int32_t distribution = 0;
    int32_t shape = 0;
    float regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;  // centre and size
    // Carried through the layout at offset 68 like the other words, so the fields after it keep
    // their offsets.
    uint32_t reserved = 0;
    int32_t sprite = -1;
    int32_t particleShape = 0;
    float frame = 0;
    bool animate = false, stretch = false, randomFrame = false;
    uint32_t startColour = 0xFFFFFFFF, middleColour = 0xFFFFFFFF, endColour = 0xFFFFFFFF;  // alpha in the top byte
    bool additive = false;
    float lifeMin = 100, lifeMax = 100;
    float xscale = 1, yscale = 1;
    float sizeMinX = 1, sizeMaxX = 1, sizeMinY = 1, sizeMaxY = 1;
    float sizeIncrX = 0, sizeIncrY = 0, sizeWiggleX = 0, sizeWiggleY = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float gravityAmount = 0, gravityDirection = 270;
    float directionMin = 0, directionMax = 0, directionIncr = 0, directionWiggle = 0;
    float orientationMin = 0, orientationMax = 0, orientationIncr = 0, orientationWiggle = 0;
    bool orientationRelative = false;
    int32_t deathType = -1, deathCount = 0;
    int32_t stepType = -1, stepCount = 0;
};

// One system design; its record varies in length because the emitter list closes it.
struct ParticleSystemSource {
    const char* name = nullptr;
    int32_t originX = 0, originY = 0;
    int32_t drawOrder = 0;  // 0: oldest first
    bool globalSpace = false;
    // References, not copies: several systems can name the same emitter, and reordering the PSEM
    // list changes what these indices mean.
    std::vector<uint32_t> emitters;  // PSEM indices
};

struct ParticleEmittersChunk {
    uint32_t word = 1;
    std::vector<ParticleEmitterSource> emitters;
};
struct ParticleSystemsChunk {
    uint32_t word = 1;
    std::vector<ParticleSystemSource> systems;
};

// The last field, stepCount, starts at 232 and takes 4 bytes, which gives 236. A field added at
// the end of ParticleEmitter_Layout must raise this too.
constexpr uint32_t PSEM_RECORD_SIZE = 236;
// The fixed part, up to and including the emitter count at 20. A system with three emitters takes
// 24 + 3 * 4 = 36 bytes.
constexpr uint32_t PSYS_RECORD_MIN_SIZE = 24;

// The IO type decides the direction, so this one list of offsets defines the record for reader and
// writer alike. Moving an offset changes the format on both sides at once.
template <class IO>
void ParticleEmitter_Layout(IO& io, ParticleEmitterSource& e) {
    io.Text(0, e.name);
    io.Flag32(4, e.enabled);
    io.I32(8, e.mode);
    io.F32(12, e.number);
    io.Flag32(16, e.relative);
    io.F32(20, e.delayMin);
    io.F32(24, e.delayMax);
    io.I32(28, e.delayUnit);
    io.F32(32, e.intervalMin);
    io.F32(36, e.intervalMax);
    io.I32(40, e.intervalUnit);
    io.I32(44, e.distribution);
    io.I32(48, e.shape);
    io.F32(52, e.regionX);
    io.F32(56, e.regionY);
    io.F32(60, e.regionWidth);
    io.F32(64, e.regionHeight);
    io.U32(68, e.reserved);
    io.I32(72, e.sprite);
    io.I32(76, e.particleShape);
    io.F32(80, e.frame);
    io.Flag32(84, e.animate);
    io.Flag32(88, e.stretch);
    io.Flag32(92, e.randomFrame);
    io.U32(96, e.startColour);
    io.U32(100, e.middleColour);
    io.U32(104, e.endColour);
    io.Flag32(108, e.additive);
    io.F32(112, e.lifeMin);
    io.F32(116, e.lifeMax);
    io.F32(120, e.xscale);
    io.F32(124, e.yscale);
    io.F32(128, e.sizeMinX);
    io.F32(132, e.sizeMaxX);
    io.F32(136, e.sizeMinY);
    io.F32(140, e.sizeMaxY);
    io.F32(144, e.sizeIncrX);
    io.F32(148, e.sizeIncrY);
    io.F32(152, e.sizeWiggleX);
    io.F32(156, e.sizeWiggleY);
    io.F32(160, e.speedMin);
    io.F32(164, e.speedMax);
    io.F32(168, e.speedIncr);
    io.F32(172, e.speedWiggle);
    io.F32(176, e.gravityAmount);
    io.F32(180, e.gravityDirection);
    io.F32(184, e.directionMin);
    io.F32(188, e.directionMax);
    io.F32(192, e.directionIncr);
    io.F32(196, e.directionWiggle);
    io.F32(200, e.orientationMin);
    io.F32(204, e.orientationMax);
    io.F32(208, e.orientationIncr);
    io.F32(212, e.orientationWiggle);
    io.Flag32(216, e.orientationRelative);
    io.I32(220, e.deathType);
    io.I32(224, e.deathCount);
    io.I32(228, e.stepType);
    io.I32(232, e.stepCount);
}

// Five fixed fields, then the emitter count at 20 and the indices from 24.
template <class IO>
void ParticleSystem_Layout(IO& io, ParticleSystemSource& s) {
    io.Text(0, s.name);
    io.I32(4, s.originX);
    io.I32(8, s.originY);
    io.I32(12, s.drawOrder);
    io.Flag32(16, s.globalSpace);
    // Must come before the loop, which takes its bound from the vector. The 4 is the size of one
    // index.
    io.Count(20, s.emitters, 4);
    // The third index, i = 2, stands at 24 + 8 = 32.
    for (uint32_t i = 0; i < s.emitters.size(); ++i) io.U32(24 + 4 * i, s.emitters[i]);
}

// Offsets are relative to the chunk's data: the word at 0, the count at 4, then the table of
// record offsets, so emitter 2 has its entry at 16. An entry that yields no record fails the whole
// layout, unlike an empty timeline slot.
template <class IO>
void PSEM_Layout(IO& io, ParticleEmittersChunk& chunk) {
    io.U32(0, chunk.word);
    io.Count(4, chunk.emitters, 4);
    for (uint32_t i = 0; i < chunk.emitters.size(); ++i)
        if (!io.Record(8 + 4 * i, PSEM_RECORD_SIZE, chunk.emitters[i], ParticleEmitter_Layout<IO>))
            io.Fail("a particle emitter record");
}

// Shaped like PSEM_Layout, but records are opened with a minimum size instead of an exact one,
// since each runs on past its fixed part by its own number of emitters.
template <class IO>
void PSYS_Layout(IO& io, ParticleSystemsChunk& chunk) {
    io.U32(0, chunk.word);
    io.Count(4, chunk.systems, 4);
    for (uint32_t i = 0; i < chunk.systems.size(); ++i)
        if (!io.OpenRecord(8 + 4 * i, PSYS_RECORD_MIN_SIZE, chunk.systems[i], ParticleSystem_Layout<IO>))
            io.Fail("a particle system record");
}
