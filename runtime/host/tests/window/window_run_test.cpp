// A whole run with its game window: closing the window ends the game, which
// still gets its room end, and the window is gone after the run.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runtime/window/game_window.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/window/window_services.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/host/tests/run_world_fake.h"
#include "runtime/script/compiled_code.h"

namespace fs = std::filesystem;

namespace {

int g_frames = 0;
// The value of g_hWnd copied during the third frame, since g_hWnd is back to 0 once the run
// returns; 0 here means that frame was never reached.
uint64_t g_windowSeen = 0;

// The table holds just its terminator, matching the count of 0 in kProgram: the game has no
// compiled code, so the test acts through the step hook.
const CompiledScriptEntry kEntries[] = {{nullptr, nullptr, nullptr}};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 0, kNoRecords, kNoRecords, kEntries, nullptr};

class WindowRunTest : public ProgramRunTest {
protected:
    WindowRunTest() : ProgramRunTest("window_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_worldLog.clear();
        g_frames = 0;
        g_windowSeen = 0;
    }

    // The two names differ so that the caption check can tell which one the window shows.
    static std::vector<uint8_t> PackGame() {
        GameHeader header = SmallHeader();
        header.gameName = "window_run";
        header.displayName = "Finestra";
        header.windowWidth = 160;
        header.windowHeight = 120;
        RoomRecord room;
        room.present = true;
        room.name = "rm_only";
        room.caption = "";
        std::vector<RoomRecord> rooms{room};
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_ROOM(writer, rooms);
        return writer.Finish();
    }
};

TEST_F(WindowRunTest, ClosingTheWindowEndsTheGameAfterItsRoomEnd) {
    std::string game = WriteGame(PackGame(), "game.win");
    g_RunWorld.layerEffectsEvent = [](CRoom*, const char* event) { WorldLog(event); };
    // On the third frame the user closes the window.
    g_RunWorld.pass[RUN_PASS_STEP] = [] {
        // The count goes up on every step but the close is pushed once, at 3; a fourth step would
        // leave g_frames at 4 and fail the check below.
        if (++g_frames != 3) return;
        g_windowSeen = g_hWnd;
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        // g_hWnd serves as the SDL window id that addresses the event. SDL_PushEvent copies the
        // event, so a local is enough.
        e.window.windowID = uint32_t(g_hWnd);
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
    };
    EXPECT_EQ(RunGame(game), 0);
    EXPECT_NE(g_windowSeen, 0u);
    EXPECT_EQ(g_frames, 3);
    EXPECT_TRUE(g_QuitRequested);
    EXPECT_TRUE(Logged(HostConsole::Runner, "###game_end###254\n"));
    // The whole log is compared, so a missing, repeated or reordered room event fails too.
    EXPECT_EQ(g_worldLog, (std::vector<std::string>{"room_start", "room_end"}));
    EXPECT_EQ(g_hWnd, 0u);
    // The caption comes from displayName, not gameName, and can still be read after the window is
    // gone.
    EXPECT_EQ(Window_GetCaption(), "Finestra");
}

}  // namespace
