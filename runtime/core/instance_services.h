// What the instance operations ask of subsystems above the core: sprites,
// the collision tree, layers and the bounding box. Every entry starts at the
// neutral answer written beside it, so instances keep their fields consistent
// before those subsystems exist; each fills in its entries at install.
#pragma once

#include <cstdint>

class CInstance;
class CSkeletonInstance;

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
    // False when the sprite carries no frame sequence at all, so its
    // animation need not ask spriteSequence (true: it may, ask to be sure).
    bool mayHaveSequence = true;
};

// What an instance's animation step reads besides the instance: the sprite's
// info and the game's model and speed (see CInstance::AdvanceAnimation).
struct CInstanceAnimationInputs {
    int32_t sprite = -1;
    bool hasSprite = false;
    CInstanceSpriteInfo info{};
    bool newGameModel = false;
    double fps = 0.0;
    // The sprite's speed over the game's, for a sprite timed in frames a second.
    double perSecondStep = 0.0;
};
void CInstance_GatherAnimationInputs(int32_t sprite, CInstanceAnimationInputs* inputs);

// A sprite's own frame sequence as its instances' animation reads it: its
// speed and the keys of its sprite-frames track.
struct CInstanceSpriteSequence {
    float playbackSpeed = 0;
    int32_t playbackSpeedType = SPRITE_SPEED_FRAMES_PER_SECOND;
    int32_t keyCount = 0;
};

// The fallback of releaseSkeletons.
void CInstance_ForgetSkeletons(CInstance* instance);

// The fallback of moveToLayer: the instance only records the layer id.
void CInstance_StoreLayer(CInstance* instance, int32_t layerId);

struct CInstanceServices {
    // True with the sprite's size, origin and frame count when the index names
    // an existing sprite (no sprite exists: false).
    bool (*spriteInfo)(int32_t sprite, CInstanceSpriteInfo* info) = [](int32_t, CInstanceSpriteInfo*) {
        return false;
    };
    // Queues the instance for a collision-tree update when it is solid or its
    // object takes part in collisions (nothing). Asked only while
    // g_InstanceCollisionMarks is set.
    void (*collisionMarkDirty)(CInstance* instance) = [](CInstance*) {};
    // Takes the instance out of the collision tree (nothing).
    void (*collisionRemove)(CInstance* instance) = [](CInstance*) {};
    // True when the instance's object takes part in collisions, or the
    // collision system treats every object as colliding (false).
    bool (*collisionKeeps)(CInstance* instance) = [](CInstance*) { return false; };
    // Recomputes the box from the mask or sprite and clears
    // INSTANCE_BBOX_DIRTY (nothing).
    void (*computeBoundingBox)(CInstance* instance) = [](CInstance*) {};
    // A changed depth: the instance joins the pending layer-move list unless it
    // is already there (nothing).
    void (*depthChanged)(CInstance* instance) = [](CInstance*) {};
    // True when the current room has a layer of that id that the runtime did
    // not make for a depth (false).
    bool (*layerIsStatic)(int32_t layerId) = [](int32_t) { return false; };
    // Takes the instance off its layer, stores the new id and, when the
    // current room has that layer, adds the instance to it.
    void (*moveToLayer)(CInstance* instance, int32_t layerId) = CInstance_StoreLayer;
    // The layer-and-camera game model, where sprites animate at their own
    // playback speed (false: image_speed alone moves the frame).
    bool (*newGameModel)() = [] { return false; };
    // The game clock's steps per second (30).
    double (*gameSpeed)() = [] { return 30.0; };
    // Performs an event on the instance with itself as other; true when a
    // handler ran (nothing: false).
    bool (*performEvent)(CInstance* instance, int32_t type, int32_t number) = [](CInstance*, int32_t, int32_t) {
        return false;
    };
    // One step along the instance's path; true when the path's end was reached
    // in this step (false: no instance follows a path).
    bool (*advancePath)(CInstance* instance) = [](CInstance*) { return false; };
    // Sprites that carry their own frame sequence; the sequences' one search
    // and one wrap serve them. True with the sequence when the sprite has one
    // whose frames track has keys (false: no sprite has one).
    bool (*spriteSequence)(int32_t sprite, CInstanceSpriteSequence* info) = [](int32_t, CInstanceSpriteSequence*) {
        return false;
    };
    // Key i of the frames track: its frame and its extent (0, 0).
    void (*spriteSequenceKey)(int32_t sprite, int32_t i, float* frame, float* extent) =
        [](int32_t, int32_t, float* frame, float* extent) { *frame = *extent = 0; };
    // The head wrapped by the sequence's loop mode; true at an end, a wrap or
    // a bounce. The direction turns at a bounce (false: nothing moves).
    bool (*spriteSequenceWrap)(int32_t sprite, float* head, float* direction) = [](int32_t, float*, float*) {
        return false;
    };
    // The image of the frames key covering the head, -1 when none (-1).
    float (*spriteSequenceImageAt)(int32_t sprite, float head) = [](int32_t, float) { return -1.0f; };
    // Queues the broadcast messages the head crossed from `from` to `to` for
    // the owner, delivered after the step event (nothing).
    void (*spriteSequenceMessages)(int32_t sprite, int32_t owner, float speedScale, float direction, float from,
                                   float to) = [](int32_t, int32_t, float, float, float, float) {};
    // Frees the instance's skeleton animations and clears their pointers
    // (only clears them: no skeletal sprites exist).
    void (*releaseSkeletons)(CInstance* instance) = [](CInstance* instance) { CInstance_ForgetSkeletons(instance); };
    // Frees one skeleton animation whose instance is already gone (the
    // collector freed it and handed this to the main thread); nothing when
    // no skeletal sprites exist.
    void (*releaseSkeleton)(CSkeletonInstance* skeleton) = [](CSkeletonInstance*) {};
};
extern CInstanceServices g_InstanceServices;

// Some instance may be admitted to the collision tree: an object has been
// given collision events or been asked for by a query, or an instance has
// been made solid. While it is false no instance can need a collision-tree
// update, so a move asks for no mark (CInstance::CollisionMarkDirty), and a
// game without collisions pays one load and branch per move. Whatever gives
// an object or an instance one of those flags sets it first
// (CObject::AddCollisionFlags, CInstance::MakeSolid, CInstance::RestoreFlags).
// It is never cleared: a true that no longer holds only costs the call.
extern bool g_InstanceCollisionMarks;
