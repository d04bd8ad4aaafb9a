// A whole run of a packed game whose step adds a virtual key for A over the
// corner of the window: a touch there holds A while the room lasts, and once
// the room restarts the key is gone and the same touch types nothing.
#include <string>
#include <vector>

#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/script/compiled_code.h"

namespace {

constexpr double kKeyA = 65;
int g_step = 0;
int32_t g_handle = -1;
std::vector<std::string> g_log;

void Held(CInstance* self) {
    bool active = g_handle > 0 && IO_VirtualKeyAt(g_handle - 1) && IO_VirtualKeyAt(g_handle - 1)->flags != 0;
    g_log.push_back(std::string(active ? "key" : "no key") + " " +
                    (double(Call(self, "keyboard_check", {RValue(kKeyA)})) != 0 ? "A held" : "A up"));
}

// The mouse (contact 0) touches (10, 10) before the frame whose input pass
// reads it; the step looks at the key a frame later.
void Step(CInstance* self, CInstance*, CCode*, RValue*) {
    switch (++g_step) {
        case 1:
            g_handle = int32_t(double(Call(self, "virtual_key_add",
                                           {RValue(0.0), RValue(0.0), RValue(50.0), RValue(50.0), RValue(kKeyA)})));
            IO_OnMouseMove(10, 10);
            IO_OnMouseDown(1, 10, 10);
            break;
        case 3:
            Held(self);
            IO_OnMouseUp(1, 10, 10);
            Call(self, "room_restart");
            break;
        case 4:
            IO_OnMouseDown(1, 10, 10);
            break;
        case 6:
            Held(self);
            Call(self, "game_end");
            break;
    }
}

const CompiledCodeInfo* Program() {
    static const CompiledScriptEntry entries[] = {
        {"kxl_Object_obj_keys_Step_0", Code_EventAsEntry(Step), nullptr},
        {nullptr, nullptr, nullptr},
    };
    static NameIdRecord* none[] = {nullptr};
    static const CompiledCodeInfo program{nullptr, 0, 0, 0, 1, none, none, entries, nullptr};
    return &program;
}

class VirtualKeyRunTest : public ProgramRunTest {
protected:
    VirtualKeyRunTest() : ProgramRunTest("virtual_key_run", Program()) {}
};

TEST_F(VirtualKeyRunTest, AVirtualKeyLastsUntilItsRoomEnds) {
    GameSpec game;
    game.name = "keys";
    game.room = "rm_keys";
    game.objects = {{"obj_keys", {{3, 0, 0}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"key A held", "no key A up"}));
}

}  // namespace
