// The order in which builtin modules register, and the checking-mode switch.
#include "runtime/script/builtin_modules.h"

#include <cstdio>
#include <cstring>

bool g_WithholdExternalBuiltins = false;

namespace {

BuiltinModuleInit g_moduleInits[BUILTIN_MODULE_COUNT] = {};
BuiltinLogSink g_logSink = nullptr;

struct ModuleStep {
    const char* log;
    BuiltinModule modules[4];
    int moduleCount;
};

// Builtin indices follow from this order: change it and compiled code that
// was bound by index breaks.
const ModuleStep kSteps[] = {
    {"HighScore..", {BUILTIN_MODULE_HIGHSCORE_LOAD}, 1},
    // The cameras' builtins come first of all, as the run's early start-up
    // registers them.
    {"Game..", {BUILTIN_MODULE_CAMERA, BUILTIN_MODULE_GAME}, 2},
    {"Math..", {BUILTIN_MODULE_MATH}, 1},
    {"Graphic..", {BUILTIN_MODULE_GRAPHIC}, 1},
    {"Action..", {}, 0},
    {"File..", {BUILTIN_MODULE_FILE}, 1},
    {"Resource..", {BUILTIN_MODULE_RESOURCE}, 1},
    {"Interaction..", {BUILTIN_MODULE_INPUT}, 1},
    {"3D..", {BUILTIN_MODULE_GPU}, 1},
    {"Particle..", {BUILTIN_MODULE_PARTICLE}, 1},
    {"Misc..", {BUILTIN_MODULE_MISC}, 1},
    {"Time..", {BUILTIN_MODULE_TIME}, 1},
    {"DS..", {BUILTIN_MODULE_DS}, 1},
    {"Sound..", {BUILTIN_MODULE_SOUND}, 1},
    {"Physics..", {BUILTIN_MODULE_PHYSICS}, 1},
    {"Gamepad..", {BUILTIN_MODULE_GAMEPAD}, 1},
    {"Buffers..", {BUILTIN_MODULE_BUFFERS, BUILTIN_MODULE_VERTEX_BUFFERS}, 2},
    {"Networking..", {BUILTIN_MODULE_NETWORKING}, 1},
    {"Shaders..", {BUILTIN_MODULE_SHADERS, BUILTIN_MODULE_VERTEX_FORMATS}, 2},
    {"Ruvo..", {BUILTIN_MODULE_PLATFORM, BUILTIN_MODULE_SCRIPT_INTERNALS, BUILTIN_MODULE_OTHER_EDITIONS, BUILTIN_MODULE_LAYERS}, 4},
    {"Multiplayer..", {BUILTIN_MODULE_ROLLBACK, BUILTIN_MODULE_WALLPAPER}, 2},
};

// The builtins that checking mode swaps, in the order they are switched.
const char* const kCheckedNames[] = {
    "ds_grid_set",   "ds_grid_get",   "vertex_position", "vertex_position_3d", "vertex_colour",
    "vertex_color",  "vertex_argb",   "vertex_texcoord", "vertex_normal",      "vertex_float1",
    "vertex_float2", "vertex_float3", "vertex_float4",   "vertex_ubyte4",      "vertex_submit",
    "vertex_freeze",
};
constexpr int kCheckedCount = sizeof kCheckedNames / sizeof kCheckedNames[0];

struct Variants {
    TRoutine checked;
    TRoutine fast;
};
Variants g_variants[kCheckedCount] = {};
bool g_checkedMode = true;

void Log(const char* text) {
    if (g_logSink) g_logSink(text);
}

void LogRepeatedName(const char* name) {
    char line[256];
    std::snprintf(line, sizeof line, "Builtin %s is registered more than once\n", name);
    Log(line);
}

}  // namespace

BuiltinModuleInit Builtin_SetModuleInit(BuiltinModule module, BuiltinModuleInit init) {
    if (module < 0 || module >= BUILTIN_MODULE_COUNT) return nullptr;
    BuiltinModuleInit previous = g_moduleInits[module];
    g_moduleInits[module] = init;
    return previous;
}

BuiltinModuleInit Builtin_GetModuleInit(BuiltinModule module) {
    return module >= 0 && module < BUILTIN_MODULE_COUNT ? g_moduleInits[module] : nullptr;
}

BuiltinLogSink Builtin_SetLogSink(BuiltinLogSink sink) {
    BuiltinLogSink previous = g_logSink;
    g_logSink = sink;
    return previous;
}

void InitKXLFunctions() {
    for (Variants& variants : g_variants) variants = {};
    g_checkedMode = true;
    for (const ModuleStep& step : kSteps) {
        Log(step.log);
        for (int i = 0; i < step.moduleCount; ++i)
            if (BuiltinModuleInit init = g_moduleInits[step.modules[i]]) init();
    }
    Log("Fini\n");
    Code_Function_CheckNames(LogRepeatedName);
}

bool Builtin_AddCheckedVariants(const char* name, TRoutine checked, TRoutine fast) {
    for (int i = 0; i < kCheckedCount; ++i) {
        if (std::strcmp(kCheckedNames[i], name) != 0) continue;
        g_variants[i] = {checked, fast};
        return true;
    }
    return false;
}

void Builtin_SetCheckedMode(bool checked) {
    g_checkedMode = checked;
    for (int i = 0; i < kCheckedCount; ++i) {
        TRoutine routine = checked ? g_variants[i].checked : g_variants[i].fast;
        if (routine) Code_Function_Replace(kCheckedNames[i], routine);
    }
}

bool Builtin_IsCheckedMode() { return g_checkedMode; }
