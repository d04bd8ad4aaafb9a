// The registration pass over an order of builtin steps, and the checking-mode switch.
#include "runtime/script/builtin_modules.h"

#include <cstdio>
#include <cstring>

// Runs the start-up steps that fill the builtin table, and switches selected builtins between a
// checked and a fast routine. The stored pairs are cleared before the steps run, so a module can
// hand over its pair during its own step. A later mode switch replaces routines in the table by
// name, which works only for names already registered. Log sink, pairs and mode are shared by the
// whole file.
bool g_WithholdExternalBuiltins = false;

namespace {

BuiltinLogSink g_logSink = nullptr;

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
// Slot i belongs to kCheckedNames[i]; a null routine marks a variant that was not supplied.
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

BuiltinLogSink Builtin_SetLogSink(BuiltinLogSink sink) {
    BuiltinLogSink previous = g_logSink;
    g_logSink = sink;
    return previous;
}

void InitKXLFunctions(const BuiltinOrder& order) {
    for (Variants& variants : g_variants) variants = {};
    g_checkedMode = true;
    for (const BuiltinStep& step : order) {
        Log(step.log);
        for (BuiltinRegistration registration : step.registrations) registration();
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
        // Without a stored routine for the chosen mode, the builtin keeps the one it has.
        if (routine) Code_Function_Replace(kCheckedNames[i], routine);
    }
}

bool Builtin_IsCheckedMode() { return g_checkedMode; }
