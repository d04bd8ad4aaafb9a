// A whole run of a packed game whose room shows its view through a camera
// made for the room. A room copied while its view names that camera keeps the
// camera past the end of the room it was made for: the game goes to the copy
// and still finds the camera there.
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/world/run_state.h"

namespace {

struct Seen {
    int steps = 0;
    double camera = -1, copy = -1, widthInCopy = -1, roomInCopy = -1;
} g_seen;

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.steps == 1) {
        const RValue room = RValue(double(g_CurrentRoomIndex));
        g_seen.camera = Number(Call(self, "view_get_camera", {RValue(0.0)}));
        Call(self, "room_set_camera", {room, RValue(0.0), RValue(g_seen.camera)});
        RValue copy = Call(self, "room_duplicate", {room});
        g_seen.copy = Number(copy);
        Call(self, "room_goto", {copy});
    } else if (g_seen.steps == 2) {
        g_seen.roomInCopy = double(g_CurrentRoomIndex);
        g_seen.widthInCopy = Number(Call(self, "camera_get_view_width", {RValue(g_seen.camera)}));
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class RoomCameraRunTest : public ProgramRunTest {
protected:
    RoomCameraRunTest() : ProgramRunTest("room_camera_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
};

TEST_F(RoomCameraRunTest, ACopiedRoomKeepsTheCameraItsViewNames) {
    GameSpec game;
    game.name = "cameras";
    game.room = "rm_viewed";
    game.windowWidth = 64, game.windowHeight = 48;
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_keeper", {{3, 0, 0}}}};
    game.roomSetup = [](RoomRecord& room) {
        room.width = 128, room.height = 96;
        room.flags |= 1;  // views on
        RoomViewSource view;
        view.enabled = true;
        view.wview = 40, view.hview = 30, view.wport = 64, view.hport = 48;
        room.views = {view};
    };
    std::string packed = PackOneRoomGame(game);
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", packed, "-noaudio"}), 0);
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    ASSERT_EQ(g_seen.steps, 2);
    EXPECT_GE(g_seen.camera, 0.0);
    EXPECT_EQ(g_seen.roomInCopy, g_seen.copy);
    EXPECT_EQ(g_seen.widthInCopy, 40.0) << "the camera was destroyed with the room it was made for";
}

}  // namespace
