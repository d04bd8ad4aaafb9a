// The rows that join graphics, drawing and video to the host's frame: each
// frame begins, draws the room and presents on the device, and a video's
// frame is decoded after it.
#include "runtime/core/error_report.h"
#include "runtime/data/game_image.h"
#include "runtime/data/game_options.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/debug_timing.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/effects.h"
#include "runtime/draw/gif_recording.h"
#include "runtime/draw/path_draw.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_install.h"
#include "runtime/gfx/gpu_state_maps.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/host/install_rows.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/io/buffer.h"
#include "runtime/lib/ds_map.h"
#include "runtime/video/video_builtins.h"
#include "runtime/video/video_player.h"
#include "runtime/window/window_services.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"
#include "runtime/script/script.h"
#include "runtime/host/room_change.h"

namespace {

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

}  // namespace

// The game's shaders in front of the batch and what the graphics back end
// needs of the areas above the back end; and the device in
// the frame: each frame begins and ends (and presents) on it, its render
// states are applied again at the frame's start, the texture loader
// advances, and the window's size changes go through the display.
void Row_Graphics() {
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
    // Every frame ends in a present that the display paces, but under the
    // sleep timing method: there the tick's own wait paces it.
    w.framesPresented = [] {
        const DisplayTiming& timing = Display_Timing();
        return !timing.sleepTiming && !timing.sleepFallback;
    };
    w.reapplyRenderStates = [] { g_States.ApplyAll(); };
    w.restoreRenderStates = [] {
        g_States.PopStates(false);
        g_States.PushStates();
    };
    w.textureLoadStep = TextureLoadManager::Update;
    w.resizeSwapChain = [] { GR_D3D_Resize(); };
}

// The drawing area's hooks and the room's frame; in the layer model a new
// game starts drawing in the options' colour.
void Row_Drawing() {
    DrawBuiltins_Install();
    RoomRenderer_Reset();
    g_RunWorld.drawRoom = DrawRoom;
    // draw_enable_drawevent(false) leaves the room undrawn and the frame unpresented.
    g_RunWorld.drawingEnabled = DrawBuiltins_DrawEventEnabled;
    g_RunWorld.setDrawingEnabled = DrawBuiltins_SetDrawEventEnabled;
    // Layer effects: set up before the first room, called at room start and
    // end, stepped at the head of the step pass. A run installed in a process
    // that ran a game before starts with none of that game's effect state.
    EffectsManager_ForgetGame();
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

// The video player's clock, its step after each frame, and at the end of
// the run video_draw's surface and buffer freed and the decoding thread joined.
void Row_Video() {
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
