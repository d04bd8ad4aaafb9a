// What the instance operations ask of subsystems above the core: sprites,
// the collision tree, layers and the bounding box. Each subsystem fills in its
// entries when it starts; while an entry is null its stated fallback applies,
// so instances keep their fields consistent before those subsystems exist.
#pragma once

#include <cstdint>

class CInstance;

// How a sprite's playback speed is counted.
enum : int32_t {
    SPRITE_SPEED_FRAMES_PER_SECOND = 0,
    SPRITE_SPEED_FRAMES_PER_GAME_FRAME = 1,
};

struct CInstanceSpriteInfo {
    int32_t frameCount;
    float width;
    float height;
    float xorigin;
    float yorigin;
    // Frames the sprite advances per unit of its speed type, at image_speed 1.
    float playbackSpeed = 1.0f;
    int32_t playbackSpeedType = SPRITE_SPEED_FRAMES_PER_GAME_FRAME;
};

struct CInstanceServices {
    // True with the sprite's size, origin and frame count when the index names
    // an existing sprite (fallback: false, no sprite exists).
    bool (*spriteInfo)(int32_t sprite, CInstanceSpriteInfo* info);
    // Queues the instance for a collision-tree update when it is solid or its
    // object takes part in collisions (fallback: nothing).
    void (*collisionMarkDirty)(CInstance* instance);
    // Takes the instance out of the collision tree (fallback: nothing).
    void (*collisionRemove)(CInstance* instance);
    // True when the instance's object takes part in collisions, or the
    // collision system treats every object as colliding (fallback: false).
    bool (*collisionKeeps)(CInstance* instance);
    // Recomputes the box from the mask or sprite and clears
    // INSTANCE_BBOX_DIRTY (fallback: nothing).
    void (*computeBoundingBox)(CInstance* instance);
    // A changed depth: the instance joins the pending layer-move list unless it
    // is already there (fallback: nothing).
    void (*depthChanged)(CInstance* instance);
    // True when the current room has a layer of that id that the runtime did
    // not make for a depth (fallback: false).
    bool (*layerIsStatic)(int32_t layerId);
    // Takes the instance off its layer, stores the new id and, when the
    // current room has that layer, adds the instance to it (fallback: stores
    // the id).
    void (*moveToLayer)(CInstance* instance, int32_t layerId);
    // The layer-and-camera game model, where sprites animate at their own
    // playback speed (fallback: false, image_speed alone moves the frame).
    bool (*newGameModel)();
    // The game clock's steps per second (fallback: 30).
    double (*gameSpeed)();
    // Performs an event on the instance with itself as other (fallback: nothing).
    void (*performEvent)(CInstance* instance, int32_t type, int32_t number);
    // One step along the instance's path; true when the path's end was reached
    // in this step (fallback: false, no instance follows a path).
    bool (*advancePath)(CInstance* instance);
};
extern CInstanceServices g_InstanceServices;
