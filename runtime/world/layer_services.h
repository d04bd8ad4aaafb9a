// What the layers ask of the areas beside and above them: the host's room
// tables, tilemaps, particle systems and sequences. Every entry starts at the
// answer of a program without that area, so layers work before it exists;
// each owner fills its entries from its install function.
#pragma once

#include <cstdint>

class CRoom;
struct RValue;
struct CLayerTilemapElement;
struct CLayerParticleSystemElement;
struct CLayerSequenceElement;
struct CLayer;

// What the sequence element builtins read and change of a sequence
// instance's playback.
struct LayerSequencePlayback {
    float headPosition = 0;
    float previousHeadPosition = 0;
    float headDirection = 1;  // 1 forwards, -1 backwards
    float speedScale = 1;
    bool paused = false;
    bool finished = false;
    float length = -1;  // of its sequence in frames; -1 without one
};

struct LayerServices {
    // ---- Rooms (the host) ----------------------------------------------------------------
    // The live room of a room index, and the room's data record (null: none).
    CRoom* (*liveRoom)(int32_t index) = [](int32_t) -> CRoom* { return nullptr; };
    CRoom* (*roomByIndex)(int32_t index) = [](int32_t) -> CRoom* { return nullptr; };

    // ---- Tilemaps ------------------------------------------------------------------------
    // The global tile mask back to its start value.
    void (*resetGlobalTileMask)() = [] {};
    // One step of a tilemap's animation at the given steps per second.
    void (*advanceTilemap)(CLayerTilemapElement* tilemap, double stepsPerSecond) =
        [](CLayerTilemapElement*, double) {};

    // ---- Particle systems ----------------------------------------------------------------
    // Makes the element's system from its asset; its id, -1 when none is made.
    int32_t (*instantiateParticleSystem)(CLayerParticleSystemElement* element) =
        [](CLayerParticleSystemElement*) { return -1; };
    // Draws a particle-system element of the layer (nothing).
    void (*drawParticleSystemElement)(CLayer* layer, CLayerParticleSystemElement* element) =
        [](CLayer*, CLayerParticleSystemElement*) {};

    // ---- Sequences -----------------------------------------------------------------------
    // A new sequence instance for the element (its sequence, head position and
    // speed), its create event run; its id, -1 when none could be made.
    int32_t (*createSequenceInstance)(CLayerSequenceElement* element) = [](CLayerSequenceElement*) { return -1; };
    // The instance's clean-up event, then the instance freed.
    void (*freeSequenceInstance)(int32_t id) = [](int32_t) {};
    // The playback state of a sequence instance (false: no such instance),
    // and the state written back.
    bool (*sequenceGetPlayback)(int32_t id, LayerSequencePlayback* state) = [](int32_t, LayerSequencePlayback*) {
        return false;
    };
    void (*sequenceSetPlayback)(int32_t id, const LayerSequencePlayback& state) =
        [](int32_t, const LayerSequencePlayback&) {};
    // The sequence asset a value names (a sequence struct, name, reference or
    // index): its index, -1 for none.
    int32_t (*sequenceFromValue)(RValue* value) = [](RValue*) { return -1; };
    // The instance (or its sequence asset) as a struct value into result.
    void (*sequenceValue)(int32_t id, bool instanceItself, RValue& result) = [](int32_t, bool, RValue&) {};
    // The sequence's destroy event for the instance.
    void (*sequenceDestroyEvent)(int32_t id) = [](int32_t) {};
    // Draws a sequence element of the layer (nothing).
    void (*drawSequenceElement)(CLayer* layer, CLayerSequenceElement* element) = [](CLayer*, CLayerSequenceElement*) {};
};

extern LayerServices g_LayerServices;
