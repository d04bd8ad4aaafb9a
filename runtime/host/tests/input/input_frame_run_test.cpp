// A packed game that presses and releases a key through its own builtins and
// reads the key back frame by frame: the input a frame sees is settled when
// the frame starts, and its edges last exactly that frame, so the frame's end
// has no input work left to do.
#include <string>
#include <vector>

#include "runtime/host/tests/program_run_test_support.h"

namespace {

constexpr double kKeyA = 65;
std::vector<std::string> g_log;
int g_frame = 0;

std::string KeyState(CInstance* self) {
    auto flag = [&](const char* name) {
        RValue value = Call(self, name, {RValue(kKeyA)});
        return RValue_ToReal(&value) > 0.5;
    };
    return std::string(flag("keyboard_check") ? "held" : "-") + "/" + (flag("keyboard_check_pressed") ? "pressed" : "-") +
           "/" + (flag("keyboard_check_released") ? "released" : "-");
}

void PresserStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_frame;
    g_log.push_back(std::to_string(g_frame) + " " + KeyState(self));
    if (g_frame == 1) Call(self, "keyboard_key_press", {RValue(kKeyA)});
    if (g_frame == 3) Call(self, "keyboard_key_release", {RValue(kKeyA)});
    if (g_frame == 5) Call(self, "game_end");
}

enum : uint32_t { CODE_PRESSER_STEP, CODE_COUNT };
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_presser_Step_0", Code_EventAsEntry(PresserStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, CODE_COUNT, kNoRecords, kNoRecords, kEntries, nullptr};

class InputFrameRunTest : public ProgramRunTest {
protected:
    InputFrameRunTest() : ProgramRunTest("input_frame_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_log.clear();
        g_frame = 0;
    }
};

TEST_F(InputFrameRunTest, AKeysEdgesLastTheOneFrameAfterItsMessageAndItsHoldLastsUntilTheRelease) {
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_presser", {{3, 0, CODE_PRESSER_STEP}}})};
    RoomRecord room;
    room.present = true;
    room.name = "rm_keys";
    room.caption = "";
    room.instances = {InstanceOf(0)};
    GameHeader header = SmallHeader();
    header.gameName = "keys";
    header.roomOrder = {0};
    FormWriter writer;
    Pack_GEN8(writer, header);
    Pack_OBJT(writer, objects, header.version);
    std::vector<RoomRecord> rooms{room};
    Pack_ROOM(writer, rooms);

    EXPECT_EQ(RunGame(WriteGame(writer.Finish(), "keys.win")), 0);

    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "1 -/-/-",
                         // Pressed in the frame after the press, then only held.
                         "2 held/pressed/-",
                         "3 held/-/-",
                         // Released in the frame after the release, then nothing.
                         "4 -/-/released",
                         "5 -/-/-",
                     }));
}

}  // namespace
