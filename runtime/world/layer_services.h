// What the layers ask of the areas beside and above them: the host's room
// tables, tilemaps, particle systems and sequences. Every entry starts at the
// answer of a program without that area, so layers work before it exists;
// each owner fills its entries from its install function.
#pragma once

#include <cstdint>

class CRoom;
struct CLayerTilemapElement;
struct CLayerParticleSystemElement;
struct CLayerSequenceElement;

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

    // ---- Sequences -----------------------------------------------------------------------
    // A new sequence instance for the element (its sequence, head position and
    // speed), its create event run; its id, -1 when none could be made.
    int32_t (*createSequenceInstance)(CLayerSequenceElement* element) = [](CLayerSequenceElement*) { return -1; };
    // The instance's clean-up event, then the instance freed.
    void (*freeSequenceInstance)(int32_t id) = [](int32_t) {};
};

extern LayerServices g_LayerServices;
