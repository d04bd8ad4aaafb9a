// The miscellaneous commands in a running program on the application's own
// game data: the clipboard as the program reads it, a pause that leaves the
// run and comes back to it as it was, and leaving the run for the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "platform/gamepad.h"
#include "platform/tests/pushed_events.h"
#include "runtime/window/game_window.h"
#include "runtime/world/run_state.h"

namespace {

using namespace elements_run;

class MiscellaneousRun : public ElementsRun {
protected:
    MiscellaneousRun() : ElementsRun("miscellaneous_run") {}
};

int Room() { return g_CurrentRoomIndex; }

TEST_F(MiscellaneousRun, ClipboardTextsAsTheProgramReadsThem) {
    std::map<std::string, std::string> values;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "copia negli appunti --> (TESTO: \"ab\")\n"
        "citato = ottieni testo dagli appunti\n"
        "copia negli appunti --> (TESTO: 12)\n"
        "numero = ottieni testo dagli appunti\n"
        "c = ottieni risultato controllo se c'è testo negli appunti\n"
        "copia negli appunti --> (TESTO: \"\")\n"
        "vuoto = ottieni testo dagli appunti\n"
        "ancora = ottieni risultato controllo se c'è testo negli appunti\n"
        "CICLO CONTINUO\n",
        4, [&](int frames) {
            if (frames == 3)
                for (const char* name : {"citato", "numero", "c", "vuoto", "ancora"}) values[name] = ProgramValue(name);
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"citato", "ab"},
                                                          {"numero", "12"},
                                                          {"c", "1"},
                                                          {"vuoto", "Dati non disponibili in forma testuale"},
                                                          {"ancora", "0"}}));
}

// A one-second pause at the fifth loop: 30 steps in the pause room, then
// the loop goes on from where it was; later the program leaves for the
// editor. A pause with neither label does nothing.
TEST_F(MiscellaneousRun, APauseReturnsToTheRunAsItWasAndLeavingEndsIt) {
    std::vector<int> rooms;
    std::vector<std::string> counts;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "primo = 1\n"
        "t = 0\n"
        "imposta pausa\n"
        "CICLO CONTINUO\n"
        "t = t + 1\n"
        "se t = 5 allora\n"
        "imposta pausa --> (SECONDI: 1) (RIPRENDI SE: 1).\n"
        "se t = 12 allora\n"
        "esci dal programma.\n",
        60, [&](int) {
            rooms.push_back(Room());
            counts.push_back(ProgramValue("t"));
        });
    int paused = 0;
    for (int room : rooms) paused += room == kRoomPause ? 1 : 0;
    EXPECT_GE(paused, 29) << "about 30 steps in the pause room";
    EXPECT_LE(paused, 32);
    EXPECT_EQ(result.lastRoom, "Editor");
    // Read before each frame: 4 before the frame that pauses at 5; back in
    // the run the count goes on from the 5 it had left at.
    std::string before, after;
    for (size_t i = 1; i < rooms.size(); ++i) {
        if (rooms[i - 1] == kRoomMain && rooms[i] == kRoomPause) before = counts[i - 1];
        if (rooms[i - 1] == kRoomPause && rooms[i] == kRoomMain && after.empty()) after = counts[i];
    }
    EXPECT_EQ(before, "4");
    EXPECT_TRUE(after == "5" || after == "6") << after;
}

// Restart and full screen reach the run controller whoever runs them: the
// program's own loop, or a user object's code, whose own flags nothing reads.
TEST_F(MiscellaneousRun, RestartAndFullScreenReachTheRunControllerFromAnyCode) {
    struct Case {
        const char* name;
        const char* program;
    };
    const Case cases[] = {
        {"the loop section",
         "INIZIA\n"
         "t = 0\n"
         "CICLO CONTINUO\n"
         "t = t + 1\n"
         "se t = 3 allora\n"
         "imposta schermo intero.\n"
         "se t = 6 allora\n"
         "riavvia il programma.\n"},
        {"a user object's code",
         "INIZIA\n"
         "t = 0\n"
         "crea un esemplare --> (NOME: n1) (X: 500) (Y: 500)\n"
         "n1 esegue al suo interno questo codice {\n"
         "se t = 3 allora\n"
         "imposta schermo intero.\n"
         "se t = 6 allora\n"
         "riavvia il programma.\n"
         "}\n"
         "CICLO CONTINUO\n"
         "t = t + 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> counts;
        std::vector<bool> full;
        const ProgramRunResult result = Run(c.program, 30, [&](int) {
            counts.push_back(ProgramValue("t"));
            full.push_back(Rh_True(Rh_Call(nullptr, nullptr, g_fn_window_get_fullscreen)));
        });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lastRoom, "main_room");
        // The count climbs to 6, the restart screen shows for two frames and
        // the program starts again from its first statement.
        int peak = 0, restartedAt = -1;
        for (size_t i = 0; i < counts.size(); ++i) {
            const int t = std::atoi(counts[i].c_str());
            if (t > peak && restartedAt < 0) peak = t;
            if (restartedAt < 0 && peak >= 6 && t < peak) restartedAt = int(i);
        }
        std::string seen;
        for (size_t i = 0; i < counts.size(); ++i) seen += counts[i] + (full[i] ? "F " : " ");
        SCOPED_TRACE(seen);
        EXPECT_GE(peak, 6);
        ASSERT_GE(restartedAt, 0) << "the program never started again";
        EXPECT_LE(std::atoi(counts[size_t(restartedAt)].c_str()), 1);
        EXPECT_GE(std::atoi(counts[std::min(counts.size() - 1, size_t(restartedAt) + 4)].c_str()), 2)
            << "and runs on after its restart";
        // Full screen from the frame after the statement, kept to the restart.
        size_t first = 0;
        while (first < full.size() && !full[first]) ++first;
        ASSERT_LT(first, full.size()) << "the window never went full screen";
        for (size_t i = first; i < size_t(restartedAt); ++i) EXPECT_TRUE(full[i]) << "frame " << i;
    }
}

// A pause with only its condition waits, however long, until the condition
// holds: here until the A key is down, pushed as the system delivers it.
TEST_F(MiscellaneousRun, APauseWithOnlyItsConditionWaitsForIt) {
    std::vector<int> rooms;
    std::vector<std::string> counts;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "t = 0\n"
        "CICLO CONTINUO\n"
        "t = t + 1\n"
        "se t = 3 allora\n"
        "imposta pausa --> (RIPRENDI SE: tasto A è premuto).\n",
        80, [&](int frames) {
            rooms.push_back(Room());
            counts.push_back(ProgramValue("t"));
            if (frames == 60) PushedEvents_Key(g_hWnd, SDL_SCANCODE_A, true);
        });
    EXPECT_EQ(result.exitCode, 0);
    int firstPaused = -1, back = -1;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (firstPaused < 0 && rooms[i] == kRoomPause) firstPaused = int(i);
        if (firstPaused >= 0 && back < 0 && rooms[i] == kRoomMain) back = int(i);
    }
    ASSERT_GE(firstPaused, 0) << "the run never paused";
    EXPECT_LT(firstPaused, 8);
    ASSERT_GE(back, 0) << "the pause never ended";
    EXPECT_GT(back, 60) << "back only once the key was down, long after the 30 steps a timed pause takes";
    EXPECT_LE(back, 64);
    for (int i = firstPaused; i < back; ++i) EXPECT_EQ(rooms[size_t(i)], kRoomPause) << "frame " << i;
    EXPECT_EQ(counts[size_t(back)], "3") << "the run comes back as it was";
}

}  // namespace

// The frames of a program on a machine without pads ask the system for
// devices once, not every frame, until half a second has passed on the
// scans' clock (held still here, then moved on).
int64_t g_padClock = 0;
TEST_F(MiscellaneousRun, TheFramesAskForPadsAtMostTwiceASecond) {
    if (PlatGamepad_DevicesMayExist()) GTEST_SKIP() << "this machine has input devices";
    PlatGamepad_SetClock([] { return g_padClock; });
    const int64_t before = PlatGamepad_DeviceQuestions();
    int64_t afterFive = 0;
    const ProgramRunResult result = Run("INIZIA\nCICLO CONTINUO\n", 10, [&](int frames) {
        if (frames == 5) {
            afterFive = PlatGamepad_DeviceQuestions() - before;
            g_padClock += 500000;
        }
    });
    PlatGamepad_SetClock(nullptr);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(afterFive, 1);
    EXPECT_EQ(PlatGamepad_DeviceQuestions() - before, 2);
}

// The frames' pad scan starts the joystick layer only where a pad can be
// found (on a machine without input devices, as the tests' own, it stays
// off); a gamepad call starts it whatever there is, and pads read from then on.
TEST_F(MiscellaneousRun, TheJoystickLayerStartsWhereAPadCanBeFoundOrAGamepadCallAsks) {
    bool startedByFrames = true, devices = true, supported = false, startedByCall = false;
    const ProgramRunResult result = Run("INIZIA\nCICLO CONTINUO\n", 5, [&](int frames) {
        if (frames == 3) {
            startedByFrames = SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
            devices = PlatGamepad_DevicesMayExist();
            supported = Rh_True(Rh_Call(nullptr, nullptr, g_fn_gamepad_is_supported, {}));
            startedByCall = SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
        }
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(startedByFrames, devices);
    EXPECT_TRUE(supported);
    EXPECT_TRUE(startedByCall);
}
