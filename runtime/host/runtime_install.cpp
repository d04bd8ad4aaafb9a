// The composition root's table. A new area adds its row here, where the
// start-up brings it up; its install function lives in the area itself.
#include "runtime/host/runtime_install.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "runtime/assets/asset_builtins.h"
#include "runtime/assets/asset_lookup.h"
#include "runtime/assets/timeline_table.h"
#include "runtime/audio/al.h"
#include "runtime/audio/audio_diagnostics.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_video_output.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/core/error_report.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/service_census.h"
#include "runtime/data/game_image.h"
#include "runtime/data/game_options.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/debug_timing.h"
#include "runtime/draw/draw_state.h"
#include "runtime/ext/extension.h"
#include "runtime/ext/external_functions.h"
#include "runtime/ext/runner_interface.h"
#include "runtime/draw/effects.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/draw/gif_recording.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_install.h"
#include "runtime/gfx/gpu_state_maps.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/path_draw.h"
#include "runtime/font/font_install.h"
#include "runtime/font/text_draw.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/host/room_change.h"
#include "runtime/script/script.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/draw/surfaces.h"
#include "runtime/host/host_files.h"
#include "runtime/host/host_services.h"
#include "runtime/host/command_line.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/host_web.h"
#include "runtime/host/interaction.h"
#include "runtime/host/motion_pass.h"
#include "runtime/host/variable_world.h"
#include "runtime/input/io_state.h"
#include "runtime/io/buffer.h"
#include "runtime/io/zip_unzip.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/lib_install.h"
#include "runtime/net/net_table.h"
#include "runtime/net/wallpaper_link.h"
#include "runtime/particles/particle_install.h"
#include "runtime/physics/physics_install.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/script_install.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_builtins.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/camera.h"
#include "runtime/world/collision.h"
#include "runtime/world/event_passes.h"
#include "runtime/video/video_builtins.h"
#include "runtime/video/video_player.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/instance_builtins.h"
#include "runtime/world/layer_load.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/motion_builtins.h"
#include "runtime/world/motion_grid.h"
#include "runtime/world/motion_planning.h"
#include "runtime/world/path_table.h"
#include "runtime/window/window_services.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"
#include "runtime/world/world_install.h"
#include "runtime/world/tilemap_builtins.h"
#include "runtime/draw/tilemap_draw.h"

namespace {

std::vector<std::string> g_installed;

// The world's own wiring, and instances moving and animating in the frame.
void WorldRow() {
    World_Install();
    Camera_Install();
    Motion_Install();
}

// The drawing builtins and the room's frame; in the layer model a new game
// starts drawing in the options' colour.
void DrawingRow() {
    DrawBuiltins_Install();
    PathDraw_Install();
    GifRecording_Install();
    RoomRenderer_Reset();
    g_RunWorld.drawRoom = DrawRoom;
    // draw_enable_drawevent(false) leaves the room undrawn and the frame unpresented.
    g_RunWorld.drawingEnabled = DrawBuiltins_DrawEventEnabled;
    g_RunWorld.setDrawingEnabled = DrawBuiltins_SetDrawEventEnabled;
    // Layer effects: set up before the first room, called at room start and
    // end, stepped at the head of the step pass.
    g_RunWorld.initEffects = [] { EffectsManager_InitRoomEffects(Room_GetByIndex, Room_Count()); };
    g_RunWorld.layerEffectsEvent = [](CRoom* room, const char* event) {
        EffectsManager_CallLayerMethod(room, event, false);
    };
    g_RunWorld.stepLayerEffects = EffectsManager_Step;
    g_RoomRendererServices.flushPending = Run_FlushPending;
    g_RunWorld.prepareGameState = [] {
        if (g_NewGameModel) GR_Draw_Set_Colour(g_Options.drawColourCopy);
    };
}

// Fonts and text: the text and font builtins in their modules, and the
// high-score table's text drawn with the current font, colour and alignment.
void FontsRow() {
    Font_Install();
    g_InteractionServices.drawText = [](float x, float y, const char* text) {
        GR_Text_Draw(x, y, text, -1, -1, GR_Draw_Get_Colour(), GR_Draw_Get_Alpha());
    };
    g_InteractionServices.stringWidth = [](const char* text) { return float(GR_Text_Width(text, -1)); };
}

// The audio window's view of the mixer: the last block it put out, copied on
// the device thread into a fixed buffer under a lock. The observer is put in
// when the window first asks, and only where no other observer listens.
std::mutex g_mixLock;
float g_mixSamples[8192];
int32_t g_mixCount = 0, g_mixChannels = 0;

void ObserveMix(const float* samples, int32_t channels, int32_t frames) {
    if (channels <= 0 || frames <= 0) return;
    std::lock_guard<std::mutex> hold(g_mixLock);
    const int32_t kept = std::min<int32_t>(frames, int32_t(std::size(g_mixSamples)) / channels);
    std::copy(samples, samples + size_t(kept) * size_t(channels), g_mixSamples);
    g_mixCount = kept * channels;
    g_mixChannels = channels;
}

bool OverlayMixedOutput(std::vector<float>& samples, int32_t& channels) {
    const MixerOutputObserver previous = Mixer_SetOutputObserver(ObserveMix);
    if (previous && previous != ObserveMix) {
        Mixer_SetOutputObserver(previous);
        return false;
    }
    std::lock_guard<std::mutex> hold(g_mixLock);
    if (g_mixCount == 0) return false;
    samples.assign(g_mixSamples, g_mixSamples + g_mixCount);
    channels = g_mixChannels;
    return true;
}

// The sound builtins, the engine's tick in the main loop, and the streaming
// channels' work after every update phase while they are polled.
void AudioRow() {
    Audio_Install();
    g_RunWorld.audioUpdate = Audio_Update;
    g_RunWorld.audioHousekeeping = Audio_ServiceStreams;
    // A playing video's sound goes to the mixer like any other source.
    g_VideoServices.audioOpen = VideoAudio_Open;
    g_VideoServices.audioWrite = VideoAudio_Write;
    g_VideoServices.audioSetVolume = VideoAudio_SetVolume;
    g_VideoServices.audioClose = VideoAudio_Close;
    // The debug overlay's audio window and sync-group lines.
    g_DbgOverlayAudioServices.flags = [] { return g_AudioDebugFlags; };
    g_DbgOverlayAudioServices.windowRows = Audio_DebugWindowRows;
    g_DbgOverlayAudioServices.sourceRows = [] {
        std::vector<ALSourceRow> sources;
        Audio_GetSourceSnapshot(sources);
        std::vector<DbgOverlaySourceRow> rows;
        for (const ALSourceRow& s : sources)
            rows.push_back({s.source, s.buffer, s.buffersProcessed, s.buffersQueued, s.gain, s.bufferText,
                            s.position, s.state & 3});
        return rows;
    };
    g_DbgOverlayAudioServices.mixedOutput = OverlayMixedOutput;
    g_DbgOverlayAudioServices.syncGroupLines = [] {
        std::vector<DbgOverlayLine> lines;
        for (const AudioOverlayLine& line : Audio_SyncGroupDebugLines())
            lines.push_back({line.text, line.colour, line.bars, line.fill});
        return lines;
    };
}

// What a game that ends leaves behind for the next one (a restart, a return
// to another game): the arrow cursor, no sound, the drawing state of a new
// game and the default render states.
void ResetAfterGame() {
    Window_SetCursor(0);
    Audio_StopAllNow();
    DrawState_Reset(false);
    GR_Draw_Set_Colour(g_Options.drawColourCopy);
    GR_Text_Reset();
    EffectsManager_Cleanup(Room_GetByIndex, Room_Count());
    GR_Reset_Render_State();
    MPGrid_DestroyAll();
    MP_ResetSettings();
}

// Extension packages and native functions start each run afresh; their
// start-up functions run before the first room and their shut-down
// functions at the game's end.
void ExtensionsRow() {
    Extension_Reset();
    DLL_Reset();
    Extension_Install();
    g_RunWorld.extensionsInitialise = Extension_Initialize;
    g_RunWorld.extensionsFinalise = Extension_Finalize;
    RunnerInterface_SetShowMessage(ShowMessageBox);
    const SpriteDownloadHooks downloads = Sprite_DownloadHooks();
    RunnerInterface_SetSpriteDownloads({downloads.newRecord, downloads.loaded, downloads.release});
}

// Tilemaps and tile words: their builtins and their drawing builtins after
// the tile-set builtins, the head of the layer module's chain.
BuiltinModuleInit g_layersBeforeTilemaps = nullptr;
void LayersModuleWithTilemaps() {
    if (g_layersBeforeTilemaps) g_layersBeforeTilemaps();
    Tilemap_RegisterBuiltins();
    TilemapDraw_RegisterBuiltins();
}
void TilemapsRow() {
    Tilemap_Install();
    BuiltinModuleInit previous = Builtin_SetModuleInit(BUILTIN_MODULE_LAYERS, LayersModuleWithTilemaps);
    if (previous != LayersModuleWithTilemaps) g_layersBeforeTilemaps = previous;
}

void GameEndRow() {
    g_RunWorld.resetAfterGame = ResetAfterGame;
}

// A shader's compile error names the shader and its stage in the error text.
void RaiseShaderError(const char* name, int32_t stage, const char* text) {
    struct Restore {
        ErrorContext saved = g_ErrorContext;
        ~Restore() { g_ErrorContext = saved; }
    } restore;
    g_ErrorContext.eventType = -1;
    g_ErrorContext.shaderName = name;
    g_ErrorContext.shaderStage = uint8_t(stage == 0 ? 0 : 1);
    Error_ReportText(text);
}

// gpu_set_state reads the data-structure module's maps.
bool VisitStateMap(int32_t index, GpuStateMapEntry entry, void* context) {
    DsMutexLock lock;
    CDS_Map* map = DsMap_Get(index);
    if (!map) return false;
    map->ForEach([&](DsMapEntry* e) { entry(context, &e->key, &e->value); });
    return true;
}

// The graphics builtins and modules, the game's shaders in front of the
// batch and what they need of the areas above the back end; and the device in
// the frame: each frame begins and ends (and presents) on it, its render
// states are applied again at the frame's start, the texture loader
// advances, and the window's size changes go through the display.
void GraphicsRow() {
    Graphics_InstallBuiltins();
    g_GraphicsServices.shaderError = RaiseShaderError;
    g_GpuStateMapServices.visit = VisitStateMap;
    Gfx_Install();
    DisplayServices& display = g_DisplayServices;
    display.pumpMessages = Win32_ProcessMessages;
    // Waiting for the frame's present is spare time, as the tick's wait is.
    display.idleWork = [](int64_t budget) { Run_DestroyFreeListObjects(budget); };
    display.roomSize = [](int32_t& width, int32_t& height) {
        if (!g_pCurrentRoom) return;
        width = g_pCurrentRoom->m_width;
        height = g_pCurrentRoom->m_height;
    };
    g_WindowDisplayServices.applySize = GR_Apply_Window_Size;
    RunWorld& w = g_RunWorld;
    // The overlay's "Total" spans the frame from its start to the end before
    // the present: fps_real is what the frame's work allows.
    w.beginFrame = [] {
        DebugOverlay_BeginFrame();
        Start_Frame();
    };
    w.endFrame = [](bool present) {
        // What the main loop chose for this tick paces the present.
        DisplayTiming& timing = Display_Timing();
        timing.gameSpeed = g_TargetFrameRate;
        timing.vsyncInterval = g_VSyncInterval;
        timing.vsync = g_VSyncWanted;
        timing.lastFrame = g_NewRoom == ROOM_CHANGE_END_GAME || g_NewRoom == ROOM_CHANGE_QUIT;
        DebugOverlay_EndFrame();
        End_Frame(present);
        g_DisplayRefreshRate = timing.refreshRate;
    };
    // Every frame ends in a present that the display paces.
    w.framesPresented = [] { return true; };
    w.reapplyRenderStates = [] { g_States.ApplyAll(); };
    w.restoreRenderStates = [] {
        g_States.PopStates(false);
        g_States.PushStates();
    };
    w.textureLoadStep = TextureLoadManager::Update;
    w.resizeSwapChain = [] { GR_D3D_Resize(); };
}

// The video builtins, the player's step after each frame, and at the end of
// the run video_draw's surface and buffer freed and the decoding thread joined.
void VideoRow() {
    Video_Install();
    // video_draw's frame lives in an ordinary rgba8 surface, written whole
    // the way buffer_set_surface writes one.
    g_VideoSurfaceServices.create = [](int32_t width, int32_t height) {
        return GR_Surface_Create(width, height, -1, SURFACE_RGBA8UNORM);
    };
    g_VideoSurfaceServices.free = [](int32_t surface) { GR_Surface_Free(surface, false); };
    g_VideoSurfaceServices.write = [](int32_t surface, const uint8_t* pixels, int32_t, int32_t) {
        g_BufferSurfaceServices.writePixels(surface, pixels);
    };
    g_RunWorld.videoProcess = Video_Process;
    g_RunWorld.videoShutdown = [] {
        VideoDraw_Free();
        Video_Shutdown();
    };
}

// Whether a room point lies on the instance's mask: the precise point test
// of the collision area (box edges by the collision-compatibility option).
bool PointInInstance(CInstance* instance, float x, float y) {
    return Collision_Point(instance, x, y, true);
}

// The sprite builtins; the sprite table answers what instances, the event
// passes and the room renderer ask of sprites, and a changed sprite marks
// the boxes of the room's instances that show it.
void SpritesRow() {
    Sprite_InstallBuiltins();
    // Skeletal sprites: atlas pages, instances' skeletons and their builtins.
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
void LayersRow() {
    Layer_Install();
    g_LayerServices.liveRoom = Run_LiveRoom;
    g_LayerServices.roomByIndex = Room_GetByIndex;
}

// The asset builtins and timelines; sounds and rooms are found in
// their own tables, sounds only while audio is on.
void AssetsRow() {
    AssetBuiltins_Install();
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

// The passes the sequences join, kept to be called after (or before) them.
void (*g_beginStepPass)() = Run_NoPass;
void (*g_stepPass)() = Run_NoPass;
void (*g_endStepPass)() = Run_NoPass;

// Sequence elements play on the room's layers: their pass and their event
// methods beside the instances' step events, at the game clock's speed.
void SequencesRow() {
    SequencePlay_Install();
    g_SequenceServices.gameFps = [] { return g_GameClock.GetFPS(); };
    g_EventPassServices.sequencesAsyncEvent = [](int32_t number) { Sequences_RunEvent(g_pCurrentRoom, 7, number); };
    // Audio tracks play through the engine's emitters; with audio off none is made.
    SequenceServices& a = g_SequenceServices;
    a.emitterCreate = [] { return Audio_IsOn() ? Audio_EmitterCreate() : int32_t(-1); };
    a.emitterFree = [](int32_t emitter) { Audio_EmitterFree(emitter); };
    a.emitterExists = [](int32_t emitter) { return Audio_IsOn() && Audio_EmitterExists(emitter); };
    a.emitterSetGain = [](int32_t emitter, float gain) { Audio_EmitterSetGain(emitter, gain); };
    a.emitterSetPitch = [](int32_t emitter, float pitch) { Audio_EmitterSetPitch(emitter, pitch); };
    a.emitterSetPosition = [](int32_t emitter, float x, float y, float z) { Audio_EmitterSetPosition(emitter, x, y, z); };
    a.playOnEmitter = [](int32_t emitter, int32_t sound, bool loop) {
        if (!Audio_IsOn()) return int32_t(-1);
        AudioPlayParams params;
        params.kind = 2;
        params.emitter = emitter;
        params.sound = sound;
        params.loop = loop;
        return Audio_Play(params);
    };
    a.soundSetTrackPosition = [](int32_t voice, float seconds) { Audio_SetTrackPosition(voice, seconds); };
    a.soundStop = [](int32_t voice) { Audio_StopSound(voice); };
    a.soundPause = [](int32_t voice) { Audio_PauseSound(voice); };
    a.soundResume = [](int32_t voice) { Audio_ResumeSound(voice); };
    a.soundIsPaused = [](int32_t voice) { return Audio_IsPaused(voice); };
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
void ParticlesRow() {
    Particle_Install();
    g_ParticleServices.gameFps = [] { return g_GameClock.GetFPS(); };
    g_ParticleServices.measuredFps = [] { return double(g_FramesPerSecond); };
}

// Rooms' physics worlds and instances' bodies; a room with a world steps it
// in the motion pass at the game clock's rate, paths included.
void PhysicsRow() {
    Physics_Install();
    g_PhysicsServices.gameFps = [] { return g_GameClock.GetFPS(); };
    g_PhysicsServices.anyPath = [] { return g_RunInstanceSummary.anyPath; };
}

// Rollback sessions: their builtins and variables, the frame stages their
// frame runs one by one in place of the ordinary frame, room changes inside
// a simulated frame, and the assertion's message box through the dialog host.
void RollbackRow() {
    Rollback_Install();
    RollbackFrameServices& f = g_RollbackFrameServices;
    f.beginFrame = Run_BeginFrame;
    f.frameIO = Run_FrameIO;
    f.update = Run_Update;
    f.drawOnlyFrame = Run_DrawOnlyFrame;
    f.collectGarbage = Run_CollectGarbage;
    f.handleRoomChange = Run_HandleRoomChange;
    f.switchRoom = [](int32_t room) { SwitchRoom(room); };
    f.setFrameFunction = Run_SetFrameFunction;
    f.gameFps = [] { return double(g_GameClock.GetFPS()); };
    f.commandLineValue = [](const char* key) {
        const std::string prefix = std::string(key) + "=";
        for (int i = 0; i < Runner_ParameterCount(); ++i) {
            const char* parameter = Runner_ParameterString(i);
            if (parameter && std::strncmp(parameter, prefix.c_str(), prefix.size()) == 0)
                return std::string(parameter + prefix.size());
        }
        return std::string();
    };
    f.newAvatarSprite = Sprite_AddEmpty;
    f.avatarReady = [](int32_t index) {
        const CSprite* sprite = Sprite_Get(index);
        return sprite && !(sprite->m_width == 1 && sprite->m_height == 1);
    };
    g_RollbackPlatform.messageBox = [](const char* title, const char* text) {
        DialogRequest request;
        request.kind = DialogKind::Message;
        request.caption = title;
        request.text = text;
        Dialog_RunModal(request);
    };
}

}  // namespace

const std::vector<RuntimeInstallRow>& Runtime_InstallRows() {
    static const std::vector<RuntimeInstallRow> rows = {
        {"host", HostServices_Install},
        {"script", Script_Install},
        // The library chains load_csv after the file module's builtins.
        {"files", HostFiles_Install},
        {"lib", Lib_Install},
        // Zip extraction joins the file module's builtins.
        {"zip", Zip_Install},
        // Web requests read and fill the library's maps.
        {"web", HostWeb_Install},
        {"variables", VariableWorld_Install},
        {"world", WorldRow},
        // The instance builtins join the game module; instance release and
        // the flush's object-change step.
        {"instances", Instances_Install},
        // Instances follow paths in the motion pass; the path builtins.
        {"paths", Paths_Install},
        // Moving against obstacles and planning around them.
        {"motion", MotionBuiltins_Install},
        // After the motion pass, which a room with a world steps in place of.
        {"physics", PhysicsRow},
        {"input", Input_Install},
        {"interaction", Interaction_Install},
        {"graphics", GraphicsRow},
        // The graphics module's builtins, the drawing state and surface
        // clean-up the graphics back end reads, and the room's frame.
        {"draw", DrawingRow},
        {"sprites", SpritesRow},
        {"tilemaps", TilemapsRow},
        // After the tile-set and tilemap builtins in the layer module's chain.
        {"layers", LayersRow},
        // After the world's passes, which the sequence pass runs beside.
        {"sequences", SequencesRow},
        // The companion link of wallpaper mode ends the update: its pass sits
        // in the particles' slot before they join, so they chain onto it and
        // run first.
        {"wallpaper", Wallpaper_Install},
        // After the input row, whose room end the particles' room end runs before.
        {"particles", ParticlesRow},
        {"fonts", FontsRow},
        // The platform module's builtins, before the video builtins join its slot.
        {"platform", Platform_Install},
        {"video", VideoRow},
        {"audio", AudioRow},
        {"game end", GameEndRow},
        // Boxes, the collision tree, the collision pass and the collision
        // builtins; after the game's end so its reset chains onto that one.
        {"collisions", Collision_Install},
        {"extensions", ExtensionsRow},
        // Sockets and servers, their builtins and the networking pass after the begin step.
        {"net", Net_Install},
        // After the world's rooms and instances, whose managed instances it keeps.
        {"rollback", RollbackRow},
        // After every other asset family in the resource module's chain.
        {"assets", AssetsRow},
    };
    return rows;
}

void Runtime_InstallAll() {
    g_installed.clear();
    for (const RuntimeInstallRow& row : Runtime_InstallRows()) {
        ServiceCensus_SetLister(row.name);
        row.install();
        ServiceCensus_SetLister(nullptr);
        g_installed.push_back(row.name);
    }
}

const std::vector<std::string>& Runtime_InstalledRows() {
    return g_installed;
}
