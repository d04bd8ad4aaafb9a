// The rows that join the world's areas (instances, sprites, layers,
// sequences, particles, physics and assets) to the host's rooms,
// passes and game clock.
#include "runtime/assets/asset_lookup.h"
#include "runtime/assets/timeline_table.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/surfaces.h"
#include "runtime/core/runner_flags.h"
#include "runtime/host/install_rows.h"
#include "runtime/host/motion_pass.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/input/io_state.h"
#include "runtime/particles/particle_install.h"
#include "runtime/physics/physics_install.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_builtins.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/camera.h"
#include "runtime/world/collision.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/layer_load.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"
#include "runtime/world/world_install.h"

// The world's own wiring, and instances moving and animating in the frame.
void Row_World() {
    World_Install();
    Camera_Install();
    Motion_Install();
}

namespace {

// Whether a room point lies on the instance's mask: the precise point test
// of the collision area (box edges by the collision-compatibility option).
bool PointInInstance(CInstance* instance, float x, float y) {
    return Collision_Point(instance, x, y, true);
}

}  // namespace

// Sprites' image requests; the sprite table answers what instances, the event
// passes and the room renderer ask of sprites, and a changed sprite marks
// the boxes of the room's instances that show it.
void Row_Sprites() {
    Sprite_InstallImageRequests();
    // Skeletal sprites: atlas pages, instances' skeletons and what their
    // drawing asks of the room and the line drawer.
    Skeleton_Install();
    SkeletonBuiltins_Install();
    g_InstanceServices.spriteInfo = [](int32_t index, CInstanceSpriteInfo* info) {
        const CSprite* sprite = Sprite_Get(index);
        if (!sprite) return false;
        info->frameCount = sprite->m_numFrames;
        info->width = float(sprite->m_width);
        info->height = float(sprite->m_height);
        info->xorigin = float(sprite->m_xOrigin);
        info->yorigin = float(sprite->m_yOrigin);
        info->playbackSpeed = sprite->m_playbackSpeed;
        info->playbackSpeedType = sprite->m_playbackSpeedType;
        info->mayHaveSequence = sprite->Sequence() != nullptr;
        return true;
    };
    g_EventPassServices.spriteExists = Sprite_Exists;
    g_InputServices.pointInInstance = PointInInstance;
    g_SpriteServices.surfaceExists = GR_Surface_Exists;
    g_SpriteServices.readSurface = GR_Surface_Read_Part;
    g_SpriteServices.refreshInstanceBoxes = [](int32_t index) {
        if (!g_pCurrentRoom) return;
        for (CInstance* list : {g_pCurrentRoom->m_pFirstActive, g_pCurrentRoom->m_pFirstInactive})
            for (CInstance* instance = list; instance; instance = instance->m_pNext)
                if (instance->m_spriteIndex == index) {
                    instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
                    g_InstanceServices.collisionMarkDirty(instance);
                }
    };
}

// Layers and their elements, with the host's room tables for the room the
// layer builtins act on.
void Row_Layers() {
    Layer_Install();
    g_LayerServices.liveRoom = Run_LiveRoom;
    g_LayerServices.roomByIndex = Room_GetByIndex;
}

namespace {

// The passes the sequences join, kept to be called after (or before) them.
void (*g_beginStepPass)() = Run_NoPass;
void (*g_stepPass)() = Run_NoPass;
void (*g_endStepPass)() = Run_NoPass;

}  // namespace

// Sequence elements play on the room's layers: their pass and their event
// methods beside the instances' step events, at the game clock's speed.
void Row_Sequences() {
    SequencePlay_Install();
    g_SequenceServices.gameFps = [] { return g_GameClock.GetFPS(); };
    g_EventPassServices.sequencesAsyncEvent = [](int32_t number) { Sequences_RunEvent(g_pCurrentRoom, 7, number); };
    SequenceAudio_Install();
    RunWorld& w = g_RunWorld;
    g_beginStepPass = w.pass[RUN_PASS_BEGIN_STEP];
    g_stepPass = w.pass[RUN_PASS_STEP];
    g_endStepPass = w.pass[RUN_PASS_END_STEP];
    w.pass[RUN_PASS_BEGIN_STEP] = [] {
        Sequences_RunEvent(g_pCurrentRoom, 3, 1);
        g_beginStepPass();
    };
    w.pass[RUN_PASS_STEP] = [] {
        Sequences_Update(g_pCurrentRoom);
        Sequences_RunEvent(g_pCurrentRoom, 3, 0);
        g_stepPass();
        Sprites_DispatchMessages(g_pCurrentRoom);
    };
    w.pass[RUN_PASS_END_STEP] = [] {
        Sequences_RunEvent(g_pCurrentRoom, 3, 2);
        g_endStepPass();
    };
}

// The particle engine: its builtins, the frame's last update pass, the
// systems' room changes and their drawing in the layer walk; effects keep
// their pace by the game clock and the measured rate.
void Row_Particles() {
    Particle_Install();
    g_ParticleServices.gameFps = [] { return g_GameClock.GetFPS(); };
    g_ParticleServices.measuredFps = [] { return double(g_FramesPerSecond); };
}

// Rooms' physics worlds and instances' bodies; a room with a world steps it
// in the motion pass at the game clock's rate, paths included.
void Row_Physics() {
    Physics_Install();
    g_PhysicsServices.gameFps = [] { return g_GameClock.GetFPS(); };
    g_PhysicsServices.anyPath = [] { return g_RunInstanceSummary.anyPath; };
}

// Timelines, and the asset builtins' lookups: sounds and rooms are found in
// their own tables, sounds only while audio is on.
void Row_Assets() {
    // Instances run the moments of the timeline table.
    TimeLine_InstallDispatch();
    g_AssetServices.soundFind = [](const char* name) {
        return g_RunnerFlags.noAudio ? -1 : Audio_FindSoundByName(name);
    };
    g_AssetServices.soundName = [](int32_t index) -> const char* {
        return Audio_SoundName(index);
    };
    g_AssetServices.roomFind = [](const char* name) { return int32_t(Room_FindByName(name)); };
    g_AssetServices.roomName = [](int32_t index) -> const char* {
        return Room_Exists(index) ? Room_GetName(index) : nullptr;
    };
}
