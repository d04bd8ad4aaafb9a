// What rooms ask of the subsystems built after them: layers and their
// elements, cameras, the collision tree, physics worlds, the rollback
// code's managed instances and background sizes. Every entry starts at the
// behaviour of a room without that subsystem (no layers, no cameras, no
// physics), so rooms work before it exists; each owner fills its entries
// from its install function.
#pragma once

#include <cstdint>

#include "runtime/core/instance.h"

class CInstance;
class CLayer;
class CRoom;
struct CView;
struct RoomRecord;

struct RoomServices {
    // ---- Layers ---------------------------------------------------------------------------
    // Builds a template room's layers from the record's layer list (record
    // version above 1).
    void (*loadLayers)(CRoom* room, const RoomRecord& record) = [](CRoom*, const RoomRecord&) {};
    // The sequence list of the record (record version above 2).
    void (*loadSequences)(CRoom* room, const RoomRecord& record) = [](CRoom*, const RoomRecord&) {};
    // Copies the source's layers and elements with their ids.
    void (*copyLayers)(CRoom* target, const CRoom* source) = [](CRoom*, const CRoom*) {};
    void (*clearLayers)(CRoom* room) = [](CRoom*) {};
    // A new instance onto the layer its depth selects, or onto the layer given.
    void (*addInstanceAtDepth)(CRoom* room, CInstance* instance) = [](CRoom*, CInstance*) {};
    void (*addInstanceToLayer)(CRoom* room, CLayer* layer, CInstance* instance) =
        [](CRoom*, CLayer*, CInstance*) {};
    // The name of the layer a persistent instance leaves with; null when it
    // has none or the runtime made it.
    const char* (*instanceLayerName)(CRoom* room, const CInstance* instance) =
        [](CRoom*, const CInstance*) -> const char* { return nullptr; };
    // A carried instance arrives: onto the room's first layer of that name
    // (any case), or a new one at its depth; no name: no layer.
    void (*placeCarried)(CRoom* room, CInstance* instance, const char* layerName) =
        [](CRoom*, CInstance* instance, const char*) { instance->m_layer = -1; };
    // A room-data instance onto the layer whose instance element names its id.
    void (*addDataInstance)(CRoom* room, CInstance* instance) = [](CRoom*, CInstance*) {};
    float (*layerDepth)(const CLayer* layer) = [](const CLayer*) { return 0.0f; };
    void (*removeInstanceFromLayer)(CRoom* room, CInstance* instance) = [](CRoom*, CInstance*) {};
    // An activation move repositions the instance's element on its layer.
    void (*updateInstanceOrder)(CRoom* room, CInstance* instance) = [](CRoom*, CInstance*) {};

    // ---- Instances ------------------------------------------------------------------------
    // The state of an instance copied into a new room copy.
    void (*copyInstance)(CInstance* copy, const CInstance* source) = [](CInstance*, const CInstance*) {};

    // ---- Cameras -------------------------------------------------------------------------
    // A camera made from a view slot of the room data; its id, -1 none.
    int32_t (*cameraFromView)(const CView& view) = [](const CView&) { return -1; };
    // A copy of the camera; its id, -1 when the id names none.
    int32_t (*cloneCamera)(int32_t id) = [](int32_t) { return -1; };

    // ---- Collision tree ------------------------------------------------------------------
    void (*collisionDeleteTree)() = [] {};
    void (*collisionRebuildTree)(CRoom* room) = [](CRoom*) {};

    // ---- Physics -------------------------------------------------------------------------
    // The room's world from its physics settings; a copy of another room's.
    void (*physicsCreateWorld)(CRoom* room, int32_t updateRate) = [](CRoom*, int32_t) {};
    void (*physicsCopyWorld)(CRoom* target, const CRoom* source) = [](CRoom*, const CRoom*) {};
    void (*physicsDeleteWorld)(CRoom* room) = [](CRoom*) {};
    void (*createPhysicsBody)(CInstance* instance, CRoom* room) = [](CInstance*, CRoom*) {};
    void (*deletePhysicsBody)(CInstance* instance) = [](CInstance*) {};

    // ---- Rollback ------------------------------------------------------------------------
    // Destroys the managed instances whose destruction frame has passed; the
    // number marked destroyed (none without a rollback game).
    int32_t (*destroyManagedDue)(CRoom* room, bool roomEnd) = [](CRoom*, bool) { return 0; };
    // The reason text while managed instances may not be created, else null.
    const char* (*managedLockReason)() = []() -> const char* { return nullptr; };

    // ---- Backgrounds ---------------------------------------------------------------------
    // The size of a background asset; false when the index names none.
    bool (*backgroundSize)(int32_t index, int32_t& width, int32_t& height) = [](int32_t, int32_t&, int32_t&) {
        return false;
    };
};

extern RoomServices g_RoomServices;
