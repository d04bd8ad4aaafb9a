/*
 * Fills g_RunWorld, the table through which the rest of the runtime reaches the world's passes,
 * lists and window calls. The hooks, script lists, rooms and event variables are installed first,
 * then the table's entries are set.
 */
#include "runtime/world/world_install.h"

#include <utility>

#include "runtime/window/game_window.h"
#include "runtime/window/window_services.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/event_variables.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room_lifecycle.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

namespace {

// Exchanges the caller's three values with the running event's. A second call with the same
// variables undoes the first: with 5 passed while g_EventObject is 3, the global becomes 5 and the
// caller holds 3 until the next swap.
void SwapEventContext(int32_t& object, int32_t& type, int32_t& number) {
    std::swap(object, g_EventObject);
    std::swap(type, g_EventType);
    std::swap(number, g_EventNumber);
}

}  // namespace

void World_Install() {
    Instance_InstallObjectHooks();
    Events_InstallScriptWorld();
    Room_Install();
    EventVariables_Bind();

    RunWorld& w = g_RunWorld;
    w.performEventAll = PerformEventAll;
    w.swapEventContext = SwapEventContext;
    w.buildObjectLists = ObjectLists_Build;
    // advanceLayers is looked up in the table when the pass runs, not here, so it may be filled in
    // after World_Install. Layers advance before Run_StepPass(1).
    w.pass[RUN_PASS_BEGIN_STEP] = [] {
        g_RunWorld.advanceLayers();
        Run_StepPass(1);
    };
    w.pass[RUN_PASS_TIMELINES] = Run_TimelinePass;
    w.pass[RUN_PASS_ALARMS] = Run_AlarmPass;
    w.pass[RUN_PASS_JOYSTICK] = Run_JoystickPass;
    w.pass[RUN_PASS_STEP] = [] {
        g_RunWorld.stepLayerEffects(g_pCurrentRoom);
        Run_StepPass(0);
    };
    w.pass[RUN_PASS_OUTSIDE] = Run_OutsidePass;
    w.pass[RUN_PASS_ASYNC_HTTP] = Run_AsyncPass;
    w.pass[RUN_PASS_END_STEP] = [] { Run_StepPass(2); };
    w.pumpMessages = Window_PumpMessages;
    w.applyWindowSize = Window_ApplySize;
}
