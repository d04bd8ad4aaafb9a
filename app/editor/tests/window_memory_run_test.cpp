// The window's geometry across a run: what the student left in the editor
// is remembered when the editor is left, the run room's window is centred on
// the display three steps after it starts, and ten steps after the return the
// editor's size and position are back, whatever the run did to the window.
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

struct Geometry {
    double width = -1, height = -1, x = -1, y = -1;
    bool operator==(const Geometry&) const = default;
};

Geometry Window() {
    return {Rh_Number(EditorRun::Builtin("window_get_width")), Rh_Number(EditorRun::Builtin("window_get_height")),
            Rh_Number(EditorRun::Builtin("window_get_x")), Rh_Number(EditorRun::Builtin("window_get_y"))};
}

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << ")";
}

TEST(WindowMemory, TheRunRoomsWindowIsCentredByRealHalves) {
    struct Row {
        double displayWidth, displayHeight, width, height, x, y;
    };
    for (const Row& row : {Row{1920, 1080, 1300, 700, 310, 190}, Row{1920, 1080, 1001, 700, 459.5, 190},
                           Row{1920, 1080, 2000, 1200, -40, -60}}) {
        const Ed_Place place = Ed_CentredOnDisplay(row.displayWidth, row.displayHeight, row.width, row.height);
        EXPECT_EQ(place.x, row.x) << row.width << " x " << row.height;
        EXPECT_EQ(place.y, row.y) << row.width << " x " << row.height;
    }
}

// The editor's window keeps its 13 : 7 proportions, so the size the student
// gives it here is one of them.
TEST_F(EditorRun, ResizedInTheEditorTheWindowComesBackTenStepsAfterARunWhateverTheRunDidToIt) {
    const Geometry given{1040, 560, 40, 30};
    Geometry left, runCentred, backEarly, backLate;
    double displayWidth = 0, displayHeight = 0;
    std::string runRoom, backRoom;
    Timeline t;
    // The start's own restore (ten steps after the first room start) is over.
    t.Wait(14).Do([&] {
        EditorRun::Builtin("window_set_size", {RValue(given.width), RValue(given.height)});
        EditorRun::Builtin("window_set_position", {RValue(given.x), RValue(given.y)});
    });
    t.Wait(3).Do([&] {
        left = Window();
        Key(SDL_SCANCODE_F5, true);
    });
    t.Do([] { Key(SDL_SCANCODE_F5, false); });
    int runAt = -1;
    for (int k = 0; k < 12; ++k)
        t.Do([&, k] {
            if (runAt < 0 && Room() == "main_room") {
                runAt = k;
                runRoom = Room();
            }
            if (runAt >= 0 && k == runAt + 5) {
                runCentred = Window();
                displayWidth = Rh_Number(Builtin("display_get_width"));
                displayHeight = Rh_Number(Builtin("display_get_height"));
                // Moved by the student in the run room: forgotten.
                Builtin("window_set_position", {RValue(200), RValue(100)});
            }
        });
    t.Do([&] { Key(SDL_SCANCODE_ESCAPE, true); });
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
    EXPECT_EQ(left, given);
    // The run room's own window, centred on the display.
    const Ed_Place centre = Ed_CentredOnDisplay(displayWidth, displayHeight, runCentred.width, runCentred.height);
    EXPECT_EQ(runCentred, (Geometry{1000, 700, centre.x, centre.y}));
    // Still the run's width and place eight steps after the return (the
    // editor keeps its proportions meanwhile), the editor's after ten.
    EXPECT_EQ(backEarly.width, 1000);
    EXPECT_EQ(backEarly.x, 200);
    EXPECT_EQ(backEarly.y, 100);
    EXPECT_EQ(backLate, given);
}

// A run started within the ten steps of the start's own restore: the run
// room keeps its own size and is only centred; the editor's size comes back
// after the run.
TEST_F(EditorRun, ARunStartedBeforeTheStartsRestoreKeepsTheRunRoomsOwnSize) {
    std::vector<Geometry> inRun;
    Geometry backLate;
    int backAt = -1;
    Timeline t;
    t.Wait(2).Do([] { Key(SDL_SCANCODE_F5, true); });
    t.Do([] { Key(SDL_SCANCODE_F5, false); });
    for (int k = 0; k < 20; ++k)
        t.Do([&] {
            if (Room() == "main_room") inRun.push_back(Window());
        });
    t.Do([&] { Key(SDL_SCANCODE_ESCAPE, true); });
    t.Do([] { Key(SDL_SCANCODE_ESCAPE, false); });
    for (int k = 0; k < 20; ++k)
        t.Do([&, k] {
            if (backAt < 0 && Room() == "Editor") backAt = k;
            if (backAt >= 0 && k == backAt + 12) backLate = Window();
        });
    double displayWidth = 0, displayHeight = 0;
    t.Do([&] {
        displayWidth = Rh_Number(Builtin("display_get_width"));
        displayHeight = Rh_Number(Builtin("display_get_height"));
    });
    RunEditor(t.frame + 1, t);
    ASSERT_GE(inRun.size(), 12u);
    // Centred three steps after the run room starts, and so it stays: its
    // first draw has given it its own size by then.
    const Ed_Place centre = Ed_CentredOnDisplay(displayWidth, displayHeight, 1000, 700);
    for (size_t k = 4; k < inRun.size(); ++k)
        EXPECT_EQ(inRun[k], (Geometry{1000, 700, centre.x, centre.y})) << "step " << k;
    EXPECT_EQ(backLate.width, kEditorWidth);
    EXPECT_EQ(backLate.height, kEditorHeight);
}

// After a run the editor draws straight into the window again: once its size
// is back, the pointer maps one to one onto the editor, to its right edge.
TEST_F(EditorRun, AfterARunAndTheRestoreThePointerMapsOneToOne) {
    int backAt = -1;
    Geometry restored;
    double mouseX = -1, mouseY = -1;
    Timeline t;
    t.Wait(14).Do([] { Key(SDL_SCANCODE_F5, true); });
    t.Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(10);
    t.Do([] { Key(SDL_SCANCODE_ESCAPE, true); });
    t.Do([] { Key(SDL_SCANCODE_ESCAPE, false); });
    for (int k = 0; k < 20; ++k)
        t.Do([&, k] {
            if (backAt < 0 && Room() == "Editor") backAt = k;
            if (backAt >= 0 && k == backAt + 13) {
                restored = Window();
                Move(1200, 650);
            }
            if (backAt >= 0 && k == backAt + 15) {
                mouseX = Rh_Number(Rh_GetBuiltin(Editor(), g_var_mouse_x));
                mouseY = Rh_Number(Rh_GetBuiltin(Editor(), g_var_mouse_y));
            }
        });
    RunEditor(t.frame + 1, t);
    ASSERT_GE(backAt, 0);
    EXPECT_EQ(restored.width, kEditorWidth);
    EXPECT_EQ(mouseX, 1200);
    EXPECT_EQ(mouseY, 650);
}

}  // namespace
}  // namespace editor_test
