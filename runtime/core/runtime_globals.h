// The runtime's global tables, lists and records: built in one fixed order
// before the run cycle starts, torn down in the reverse order at exit.
//
// Each global has a slot. Its owner installs a construction (empty starting
// state only: allocate, zero, fill fixed values) and a teardown (free what the
// construction and the run left). RuntimeGlobals_Construct runs the installed
// constructions in slot order and puts each teardown on the exit list as soon
// as its construction is done, so a teardown runs only for what was built.
// None depends on another, except that all allocate through the memory
// manager, which sets itself up on first use.
#pragma once

#include <cstdint>

enum RuntimeGlobal : int {
    // Values, scripts and the host.
    RUNTIME_GLOBAL_GC_GENERATIONS,
    RUNTIME_GLOBAL_GC_OBJECT_TABLE,
    RUNTIME_GLOBAL_RANDOM,
    RUNTIME_GLOBAL_INSTANCE_TABLE,
    RUNTIME_GLOBAL_VARIABLE_CLONE_MAP,
    RUNTIME_GLOBAL_VARIABLE_NAME_TABLES,
    RUNTIME_GLOBAL_CODE_BUFFERS,
    RUNTIME_GLOBAL_EVENT_PASS_LISTS,
    RUNTIME_GLOBAL_TIME_SOURCES,
    RUNTIME_GLOBAL_PENDING_LISTS,
    RUNTIME_GLOBAL_GAME_CLOCK,
    RUNTIME_GLOBAL_HIGHSCORE_DEFAULTS,
    // The other subsystems.
    RUNTIME_GLOBAL_CAMERAS_AND_LAYER_POOLS,
    RUNTIME_GLOBAL_GRAPHICS,
    RUNTIME_GLOBAL_DRAWING,
    RUNTIME_GLOBAL_SPRITES,
    RUNTIME_GLOBAL_LIBRARY_CACHES,
    RUNTIME_GLOBAL_EXTENSIONS,
    RUNTIME_GLOBAL_INPUT_RECORDING,
    RUNTIME_GLOBAL_AUDIO,
    RUNTIME_GLOBAL_PHYSICS,
    RUNTIME_GLOBAL_SEQUENCES,
    RUNTIME_GLOBAL_NETWORK,
    RUNTIME_GLOBAL_DEBUGGER,
    // The application's string constants come last.
    RUNTIME_GLOBAL_STRING_CONSTANTS,
    RUNTIME_GLOBAL_COUNT,
};

using RuntimeGlobalStep = void (*)();

// Installs a slot's construction and teardown (either may be null). The
// collector's generations and object table, the random generator and the
// instance table come installed.
void RuntimeGlobals_Install(RuntimeGlobal slot, RuntimeGlobalStep construct, RuntimeGlobalStep teardown);
// Adds a teardown to the exit list, for a construction that builds more than
// its slot's teardown undoes. Called during a construction, it runs after that
// slot's own teardown, as a member is destroyed after its owner's destructor.
void RuntimeGlobals_AtExit(RuntimeGlobalStep teardown);
// Builds every installed global once; a second call does nothing until the
// teardown has run.
void RuntimeGlobals_Construct();
// Runs the exit list, last entry first, and empties it.
void RuntimeGlobals_Teardown();
bool RuntimeGlobals_Constructed();
// Constructs, and arranges for the teardown to run when the process exits.
// The process entry calls it before anything else.
void RuntimeGlobals_Start();

// How values of the instance table are deleted at teardown (the instances'
// own deleter, installed with them); until then only the nodes are freed.
void RuntimeGlobals_SetInstanceDeleter(void (*deleteInstance)(void* instance));

// The halvings of n until it is at most 1, plus one: the bit counts of the
// network rollback's sizes (500 gives 9, 250 gives 8, 16000 gives 14).
int RuntimeGlobals_BitCount(uint32_t n);
