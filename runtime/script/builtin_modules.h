// Start-up registration of every builtin module. InitKXLFunctions runs the
// modules' registration functions in one fixed order, because a builtin's index
// follows from it. A module installs its registration function in its slot
// before InitKXLFunctions runs; an empty slot registers nothing.
#pragma once

#include "runtime/script/builtin_registry.h"

// Slots in the order InitKXLFunctions calls them.
enum BuiltinModule : int {
    BUILTIN_MODULE_HIGHSCORE_LOAD,  // reads the highscore file; registers nothing
    BUILTIN_MODULE_GAME,            // instances, motion, rooms
    BUILTIN_MODULE_MATH,            // maths, strings, arrays
    BUILTIN_MODULE_GRAPHIC,         // drawing, window, display, surfaces, fonts
    BUILTIN_MODULE_FILE,
    BUILTIN_MODULE_RESOURCE,        // assets by name and index
    BUILTIN_MODULE_INPUT,           // keyboard, mouse, dialogs, the highscore table and gestures
    BUILTIN_MODULE_GPU,             // GPU state and matrices
    BUILTIN_MODULE_PARTICLE,
    BUILTIN_MODULE_MISC,            // dates, variables, structs, collector, events, extensions, debug output
    BUILTIN_MODULE_TIME,            // time sources
    BUILTIN_MODULE_DS,
    BUILTIN_MODULE_SOUND,
    BUILTIN_MODULE_PHYSICS,
    BUILTIN_MODULE_GAMEPAD,
    BUILTIN_MODULE_BUFFERS,
    BUILTIN_MODULE_VERTEX_BUFFERS,
    BUILTIN_MODULE_NETWORKING,
    BUILTIN_MODULE_SHADERS,
    BUILTIN_MODULE_VERTEX_FORMATS,
    BUILTIN_MODULE_PLATFORM,        // platform services and their stubs
    BUILTIN_MODULE_SCRIPT_INTERNALS,
    BUILTIN_MODULE_OTHER_EDITIONS,  // "not supported" stubs
    BUILTIN_MODULE_LAYERS,          // layers and tile maps
    BUILTIN_MODULE_ROLLBACK,
    BUILTIN_MODULE_WALLPAPER,
    BUILTIN_MODULE_CAMERA,          // cameras and views, ahead of the game module's builtins
    BUILTIN_MODULE_COUNT,
};

using BuiltinModuleInit = void (*)();
// Installs a module's registration function; returns the previous one.
BuiltinModuleInit Builtin_SetModuleInit(BuiltinModule module, BuiltinModuleInit init);
// The registration function in a module's slot; null when the module is not in the program.
BuiltinModuleInit Builtin_GetModuleInit(BuiltinModule module);

// Set by "-steam" or the game header's flag bit 12: the misc module then leaves
// out external_define, external_call and external_free.
extern bool g_WithholdExternalBuiltins;

// Where InitKXLFunctions writes its step lines (the verbose console); returns
// the previous sink. Null writes nothing.
using BuiltinLogSink = void (*)(const char* text);
BuiltinLogSink Builtin_SetLogSink(BuiltinLogSink sink);

// Registers every module in order, writing each step's line first and "Fini\n"
// last; a name registered twice is written as a warning line.
void InitKXLFunctions();

// Checking mode. A few builtins come in a validating and a fast variant; their
// module registers the validating one and hands both here. Only the names of
// the fixed checked list are accepted (false otherwise).
bool Builtin_AddCheckedVariants(const char* name, TRoutine checked, TRoutine fast);
// Stores the mode and puts the matching variant of each listed builtin in place.
void Builtin_SetCheckedMode(bool checked);
bool Builtin_IsCheckedMode();
