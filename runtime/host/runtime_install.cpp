// The composition root's table. A new area adds its row here, where the
// start-up brings it up; its install function lives in the area itself.
#include "runtime/host/runtime_install.h"

#include "runtime/audio/audio_front.h"
#include "runtime/core/error_report.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gpu_state_maps.h"
#include "runtime/gfx/shader.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/host/host_files.h"
#include "runtime/host/host_services.h"
#include "runtime/host/host_web.h"
#include "runtime/host/interaction.h"
#include "runtime/host/motion_pass.h"
#include "runtime/host/variable_world.h"
#include "runtime/input/io_state.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/lib_install.h"
#include "runtime/script/script_install.h"
#include "runtime/video/video_builtins.h"
#include "runtime/video/video_player.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room_instances.h"
#include "runtime/world/run_world.h"

namespace {

std::vector<std::string> g_installed;

// Instances joining their object's lists through the object model's hooks,
// the rooms, objects and pending lists that scripts walk, instances moving
// and animating in the frame, and persistent instances and rooms.
void World_Install() {
    Instance_InstallObjectHooks();
    Events_InstallScriptWorld();
    Motion_Install();
    Room_InstallPersistence();
}

// The sound builtins, and the engine's tick in the main loop.
void AudioRow() {
    Audio_Install();
    RunWorld entries{};
    entries.audioUpdate = Audio_Update;
    Run_InstallWorld(entries);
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

// The graphics builtins, the game's shaders in front of the batch, and what
// they need of the areas above the back end.
void GraphicsRow() {
    Graphics_InstallBuiltins();
    Shader_SetErrorReporter(RaiseShaderError);
    g_GpuStateMapServices.visit = VisitStateMap;
}

// The video builtins, the player's step after each frame, and at the end of
// the run video_draw's surface and buffer freed and the decoding thread joined.
void VideoRow() {
    Video_Install();
    RunWorld entries{};
    entries.videoProcess = Video_Process;
    entries.videoShutdown = [] {
        VideoDraw_Free();
        Video_Shutdown();
    };
    Run_InstallWorld(entries);
}

}  // namespace

const std::vector<RuntimeInstallRow>& Runtime_InstallRows() {
    static const std::vector<RuntimeInstallRow> rows = {
        {"host", HostServices_Install},
        {"script", Script_Install},
        // The library chains load_csv after the file module's builtins.
        {"files", HostFiles_Install},
        {"lib", Lib_Install},
        // Web requests read and fill the library's maps.
        {"web", HostWeb_Install},
        {"variables", VariableWorld_Install},
        {"world", World_Install},
        {"input", Input_Install},
        {"interaction", Interaction_Install},
        {"audio", AudioRow},
        {"graphics", GraphicsRow},
        // The graphics module's builtins, and the drawing state and surface
        // clean-up the graphics back end reads.
        {"draw", DrawBuiltins_Install},
        {"video", VideoRow},
    };
    return rows;
}

void Runtime_InstallAll() {
    g_installed.clear();
    for (const RuntimeInstallRow& row : Runtime_InstallRows()) {
        row.install();
        g_installed.push_back(row.name);
    }
}

const std::vector<std::string>& Runtime_InstalledRows() {
    return g_installed;
}
