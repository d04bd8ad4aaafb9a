// The window's geometry across a run: what the student left in the editor
// is remembered when the editor is left, the run room's window is centred on
// the display three steps after it starts, and ten steps after the return the
// editor's size and position are back.
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

struct Geometry {
    double width = -1, height = -1, x = -1, y = -1;
};

Geometry Window() {
    return {Rh_Number(EditorRun::Builtin("window_get_width")), Rh_Number(EditorRun::Builtin("window_get_height")),
            Rh_Number(EditorRun::Builtin("window_get_x")), Rh_Number(EditorRun::Builtin("window_get_y"))};
}

TEST_F(EditorRun, TheEditorsWindowComesBackTenStepsAfterARunAndTheRunRoomsIsCentred) {
    Geometry left, runCentred, backEarly, backLate;
    double displayWidth = 0, displayHeight = 0;
    std::string runRoom, backRoom;
    Timeline t;
    // The start's own restore (ten steps after the first room start) is over.
    t.Wait(14).Do([] {
        EditorRun::Builtin("window_set_size", {RValue(1100), RValue(620)});
        EditorRun::Builtin("window_set_position", {RValue(40), RValue(30)});
    });
    t.Wait(3).Do([&] {
        left = Window();
        Key(SDL_SCANCODE_F5, true);
    });
    t.Do([] { Key(SDL_SCANCODE_F5, false); });
    // The run room starts within a few steps; its window is centred three
    // steps after that.
    for (int k = 0; k < 12; ++k)
        t.Do([&] {
            if (runRoom.empty() && Room() == "main_room") {
                runRoom = Room();
            }
        });
    t.Do([&] {
        runCentred = Window();
        displayWidth = Rh_Number(Builtin("display_get_width"));
        displayHeight = Rh_Number(Builtin("display_get_height"));
        Key(SDL_SCANCODE_ESCAPE, true);
    });
    t.Do([] { Key(SDL_SCANCODE_ESCAPE, false); });
    int backAt = -1;
    for (int k = 0; k < 30; ++k)
        t.Do([&, k] {
            if (backAt < 0 && Room() == "Editor") {
                backAt = k;
                backRoom = Room();
            }
            if (backAt >= 0 && k == backAt + 8) backEarly = Window();
            if (backAt >= 0 && k == backAt + 12) backLate = Window();
        });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(runRoom, "main_room");
    ASSERT_EQ(backRoom, "Editor");
    EXPECT_EQ(left.width, 1100);
    EXPECT_EQ(left.height, 620);
    // Centred on the display by real halves, the position builtin taking the
    // half pixel its way.
    EXPECT_NEAR(runCentred.x, displayWidth / 2 - runCentred.width / 2, 0.5);
    EXPECT_NEAR(runCentred.y, displayHeight / 2 - runCentred.height / 2, 0.5);
    EXPECT_FALSE(runCentred.x == 40 && runCentred.y == 30) << "the run room's window moved";
    // Not yet restored eight steps after the return, restored after ten.
    EXPECT_FALSE(backEarly.width == 1100 && backEarly.height == 620 && backEarly.x == 40 && backEarly.y == 30);
    EXPECT_EQ(backLate.width, 1100);
    EXPECT_EQ(backLate.height, 620);
    EXPECT_EQ(backLate.x, 40);
    EXPECT_EQ(backLate.y, 30);
}

}  // namespace
}  // namespace editor_test
