// Callbacks queued while a frame draws (as the debug overlay's buttons queue
// theirs) run in the next frame's asynchronous pass, once each and in the
// order queued, with the argument their JSON text describes: a whole run of a
// packed game by the real start-up.
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"
#include "runtime/world/event_passes.h"

namespace {

int g_steps = 0;
std::vector<std::string> g_seen;

// What a callback saw: its name, the step it ran after, and its argument as JSON.
RValue& Note(const char* name, RValue& result, int argc, RValue** args) {
    std::string argument = "(none)";
    if (argc >= 1) {
        if (args[0]->Kind() == VALUE_UNDEFINED) {
            argument = "undefined";
        } else {
            argument = Call(nullptr, "json_stringify", {*args[0]}).CStrOrEmpty();
        }
    }
    g_seen.push_back(std::string(name) + " after step " + std::to_string(g_steps) + ": " + argument);
    return result;
}
RValue& First(CInstance*, CInstance*, RValue& result, int argc, RValue** args) { return Note("first", result, argc, args); }
RValue& Second(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    return Note("second", result, argc, args);
}
RValue& Third(CInstance*, CInstance*, RValue& result, int argc, RValue** args) { return Note("third", result, argc, args); }
RValue& Fourth(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    return Note("fourth", result, argc, args);
}

void Step(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_steps;
    g_seen.push_back("step " + std::to_string(g_steps));
    if (g_steps == 4) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void Draw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_steps != 1) return;
    RValue first, second, third, fourth;
    VM_CreateScriptRef(&first, First, self);
    VM_CreateScriptRef(&second, Second, self);
    VM_CreateScriptRef(&third, Third, self);
    VM_CreateScriptRef(&fourth, Fourth, self);
    DeferredCallback_Queue(first, nullptr);
    DeferredCallback_Queue(second, R"({"tries": [1, 2], "name": "ok"})");
    DeferredCallback_Queue(third, "{not json");
    // An array that only the queue holds, across the collector's slice at the frame's end.
    DeferredCallback_Queue(fourth, "[3, \"x\"]");
    g_seen.push_back("queued " + std::to_string(Async_DeferredCallCount()));
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_deferred_Step_0", Code_EventAsEntry(Step), nullptr},
    {"kxl_Object_obj_deferred_Draw_0", Code_EventAsEntry(Draw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class DeferredCallbackRunTest : public ProgramRunTest {
protected:
    DeferredCallbackRunTest() : ProgramRunTest("deferred_callback_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        g_seen.clear();
    }
};

TEST_F(DeferredCallbackRunTest, CallbacksQueuedWhileDrawingRunOnceInOrderInTheNextAsyncPass) {
    GameSpec game;
    game.name = "deferred";
    game.room = "rm_deferred";
    game.objects = {{"obj_deferred", {{3, 0, 0}, {8, 0, 1}}}};
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);
    // The asynchronous pass comes after the step pass, so the calls follow
    // the second frame's step and are gone by the third.
    EXPECT_EQ(g_seen, (std::vector<std::string>{
                          "step 1",
                          "queued 4",
                          "step 2",
                          "first after step 2: 0.0",
                          R"(second after step 2: {"tries":[1.0,2.0],"name":"ok"})",
                          "third after step 2: undefined",
                          R"(fourth after step 2: [3.0,"x"])",
                          "step 3",
                          "step 4",
                      }));
    EXPECT_EQ(Async_DeferredCallCount(), 0);
}

}  // namespace
