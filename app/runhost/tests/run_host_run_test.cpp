// The application's own game data, packed from gamedata/, run by the real
// start-up as a user starts a program: the start-up room prepares the save
// area and goes on to the editor, the run room runs "code.txt", and the
// roads out of a run (Escape, the frame-rate guard, a restart, a pause)
// end where a user would see them end.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <set>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "app/runhost/tests/wait_only_clock.h"
#include "platform/gpu.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/texture.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/timing.h"
#include "runtime/gfx/display.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "runtime/window/window_services.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/manifest.h"

namespace fs = std::filesystem;

namespace {

CInstance* Controller() {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Texts(const RValue& array) {
    std::vector<std::string> texts;
    if (array.Kind() != VALUE_ARRAY) return texts;
    for (int i = 0; i < Array_Length(array.pArray); ++i) texts.push_back(Array_ElementAt(array.pArray, i)->CStrOrEmpty());
    return texts;
}

// A clock each reading of which on the main thread moves on by a fixed step,
// so that every frame's work seems to take at least that long; other threads
// read it without moving it.
std::atomic<int64_t> g_fakeNow{0};
int64_t g_fakeStep = 1;
std::thread::id g_mainThread = std::this_thread::get_id();
const TimingClock kSteppingClock{[] {
                                     if (std::this_thread::get_id() != g_mainThread) return g_fakeNow.load();
                                     return g_fakeNow.fetch_add(g_fakeStep) + g_fakeStep;
                                 },
                                 [](int64_t) {}};

class RunHostRun : public AppRunTest {
protected:
    RunHostRun() : AppRunTest("run_host_run") {}
    void TearDown() override {
        Timing_SetClock(nullptr);
        ProgramRunTest::TearDown();
    }

    void WriteSaved(const std::string& name, const std::string& text) {
        fs::create_directories(SaveArea());
        std::ofstream(SaveArea() / name, std::ios::binary) << text;
    }
};

// The particle systems alive in the run (the run's own among them).
int LiveParticleSystems() {
    int live = 0;
    for (int system = 0; system < 64; ++system)
        if (Rh_True(Rh_Call(nullptr, nullptr, g_fn_part_system_exists, {RValue(system)}))) ++live;
    return live;
}

const char* const kEmptyProgram = "INIZIA\nCICLO CONTINUO\n";

TEST_F(RunHostRun, AFirstStartPreparesItsFoldersAndSettingsAndTheRunPaintsTheGrid) {
    std::vector<uint8_t> frame;
    double time = -1, primaVolta = -1;
    ProgramRunResult result = Run(kEmptyProgram, 4, [&](int frames) {
        if (frames != 3) return;
        frame.assign(1000 * 700 * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
        time = Rh_Real(Controller(), g_var_time);
        primaVolta = Rh_Number(Rh_GetGlobal(g_var_prima_volta));
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(fs::is_directory(SaveArea() / "Suoni"));
    EXPECT_TRUE(fs::is_directory(SaveArea() / "Immagini"));
    EXPECT_FALSE(fs::exists(SaveArea() / "ga.ini"));
    const std::string settings = ReadText(SaveArea() / "setting.ini");
    for (const char* key : {"modalita_aggiornamenti", "prima_volta", "finestre_multiple", "aperto_in_questo_momento"})
        EXPECT_NE(settings.find(key), std::string::npos) << key;
    // The run's sign of life: the application is open.
    EXPECT_NE(settings.find("Crash=\"1.000000\""), std::string::npos) << settings;
    // A first start: the flag written as 1, read, and spent on this start's
    // welcome in the editor, which asks once a start.
    EXPECT_NE(settings.find("prima_volta=\"1\""), std::string::npos) << settings;
    EXPECT_EQ(primaVolta, 0);
    // Three frames drawn when the third presented frame is read.
    EXPECT_EQ(time, 3);
    // A row through the middle of a cell crosses one vertical line every 25
    // pixels from x 0 on: 40 of them inside the 1000 pixels.
    ASSERT_EQ(frame.size(), size_t(1000 * 700 * 4));
    CheckPixels(frame, 1000, 700, {{12, 412, 0xFFFFFF, "the grid's white cell"}});
    int lines = 0;
    for (int x = 0; x < 1000; ++x)
        if (NearColour(FramePixel(frame, 1000, x, 412), 0xC0C0C0, 24) &&
            (x == 0 || !NearColour(FramePixel(frame, 1000, x - 1, 412), 0xC0C0C0, 24)))
            ++lines;
    EXPECT_EQ(lines, 40);
}

// The run's first frame sets the window to the program's size. Nothing has
// been shown yet, so that frame takes the size at once and is presented: the
// window shows the program's picture from the first frame on. The window's
// own notice of that size, read with the next frame's messages, starts no
// size change of its own.
TEST_F(RunHostRun, TheRunsFirstFrameIsPresentedAtTheProgramsWindowSize) {
    int32_t width = 0;
    std::vector<int> countdowns;
    std::vector<uint8_t> frame;
    Run(kEmptyProgram, 6, [&](int frames) {
        if (frames == 0) return;
        countdowns.push_back(g_WindowSizeCountdown);
        if (frames != 1) return;
        width = Display_GetWindowWidth();
        frame.assign(1000 * 700 * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
    });
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(countdowns, std::vector<int>(5, 0));
    ASSERT_EQ(frame.size(), size_t(1000 * 700 * 4));
    CheckPixels(frame, 1000, 700, {{12, 412, 0xFFFFFF, "the grid's white cell"}});
    EXPECT_TRUE(NearColour(FramePixel(frame, 1000, 25, 412), 0xC0C0C0, 24)) << "a vertical line of the grid";
}

// A run starts as the editor's run button starts it when pressed before the
// editor's first frame: the editor room is made, so the globals its
// controllers set (the editor's bold font among them) are the run's, but no
// frame of it is drawn. The run ends with its last frame, without waiting out
// one more.
TEST_F(RunHostRun, TheRunGoesFromTheEditorBeforeItsFirstFrameAndEndsWithItsLast) {
    Timing_SetClock(&kWaitOnlyClock);
    int32_t framesDrawnBefore = -1;
    double boldFont = -1;
    int64_t lastFrameStart = -1;
    const ProgramRunResult result = Run(kEmptyProgram, 3, [&](int frames) {
        if (frames == 0) {
            framesDrawnBefore = g_FrameCounter;
            boldFont = Rh_Number(Rh_GetGlobal(g_var_font_bold));
        }
        if (frames == 2) lastFrameStart = Timing_Now();
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(framesDrawnBefore, 0);
    EXPECT_EQ(boldFont, kFontEditorBold);
    EXPECT_GE(lastFrameStart, 0);
    EXPECT_EQ(Timing_Now(), lastFrameStart);
}

// Settings a user already has are never overwritten at start; an identifier
// that is not the application's goes.
TEST_F(RunHostRun, TheStartUpRoomKeepsExistingSettingsAndJudgesTheIdentifier) {
    struct Case {
        const char* identifier;
        bool kept;
    } cases[] = {{"Orvenaabcdefghijklmnopqrs", true}, {"unknown", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        fs::remove_all(SaveArea());
        WriteSaved("setting.ini", "[Orvena]\nmodalita_aggiornamenti=\"manuali\"\nprima_volta=\"0\"\n");
        if (*c.identifier) WriteSaved("ga.ini", std::string("[ga]\nid=\"") + c.identifier + "\"\n");
        double primaVolta = -1;
        ProgramRunResult result =
            Run(kEmptyProgram, 2, [&](int) { primaVolta = Rh_Number(Rh_GetGlobal(g_var_prima_volta)); });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(primaVolta, 0);
        EXPECT_NE(ReadText(SaveArea() / "setting.ini").find("manuali"), std::string::npos);
        EXPECT_EQ(fs::exists(SaveArea() / "ga.ini"), c.kept);
    }
}

TEST_F(RunHostRun, EscapeEndsTheRunInTheEditorRoom) {
    ProgramRunResult result = Run(kEmptyProgram, 6, [](int frames) {
        if (frames == 2) IO_OnKeyDown(27, false);
        if (frames == 3) IO_OnKeyUp(27);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "Editor");
}

// More than 150 frames under 15 frames a second stop the program with the
// guard's message, shown once the editor is back; frames fast enough never do.
TEST_F(RunHostRun, TheFrameRateGuardStopsAProgramThatStaysTooSlow) {
    struct Case {
        int64_t microsecondsPerReading;
        const char* lastRoom;
        bool warned;
    } cases[] = {{70000, "Editor", true}, {10, "main_room", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.microsecondsPerReading);
        g_fakeStep = c.microsecondsPerReading;
        g_mainThread = std::this_thread::get_id();
        Timing_SetClock(&kSteppingClock);
        // The warning sign drawn at (10, 10) on every slow frame: a yellow
        // pixel of it, over the white grid otherwise.
        uint32_t signPixel = 0;
        // The alert outlives the run room into the editor, and is gone once
        // it has shown its message.
        int editorAt = -1;
        bool alertInEditor = false, alertLater = true;
        ProgramRunResult result = Run(kEmptyProgram, 165, [&](int frames) {
            const bool alert = Rh_True(Rh_Call(nullptr, nullptr, g_fn_instance_exists, {RValue(double(kObjectPerformanceAlert))}));
            if (editorAt < 0 && g_CurrentRoomIndex == kRoomEditor) editorAt = frames, alertInEditor = alert;
            if (editorAt >= 0 && frames == editorAt + 8) alertLater = alert;
            if (frames != 20) return;
            std::vector<uint8_t> frame(1000 * 700 * 4);
            if (PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) signPixel = FramePixel(frame, 1000, 26, 27);
        });
        EXPECT_EQ(alertInEditor, c.warned);
        if (c.warned) {
            ASSERT_GE(editorAt, 0);
            ASSERT_LT(editorAt + 8, 165);
            EXPECT_FALSE(alertLater);
        }
        Timing_SetClock(nullptr);
        EXPECT_EQ(NearColour(signPixel, 0x00C8FF, 24), c.warned) << std::hex << signPixel;
        // A run stopped by the guard failed, though its message comes only
        // after the room has changed.
        EXPECT_EQ(result.exitCode, c.warned ? 1 : 0);
        EXPECT_EQ(result.lastRoom, c.lastRoom);
        const std::string alert =
            "Attenzione: il programma è stato arrestato perchè le prestazioni erano troppo basse. Rivedi il codice in "
            "modo che sia più performante.";
        EXPECT_EQ(std::count(result.messages.begin(), result.messages.end(), alert), c.warned ? 1 : 0);
    }
}

// With the user's photosensitivity option on, a run whose picture flashes
// black and white at every frame is greyed, warned about and sent back to
// the editor; a picture that changes once and then stays runs on; with the
// option off or absent no filter watches the run at all.
TEST_F(RunHostRun, ThePhotosensitivityFilterStopsAFlashingProgramWhenTheOptionIsOn) {
    const std::string warning =
        "Attenzione! \r\nL'esecuzione di questo codice è stata interrotta perchè può provocare disturbi a chi soffre "
        "di epilessia fotosensibile.\r\n\r\nSe soffri di epilessia fotosensibile sospendi immediatamente l'attività "
        "e allontanati dal monitor.\r\n\r\nSe hai meno di 18 anni informa subito un adulto dell'accaduto. In ogni "
        "caso non stare da solo.\r\n\r\n\r\nSe non soffri di epilessia fotosensibile, modifica il codice in modo "
        "da evitare lampeggiamenti e animazioni cicliche troppo veloci.";
    const char* const flashing = "INIZIA\ncolore_sfondo = 0\nCICLO CONTINUO\ncolore_sfondo = 16777215 - colore_sfondo\n";
    const char* const steady = "INIZIA\ncolore_sfondo = 255\nCICLO CONTINUO\n";
    struct Case {
        const char* options;  // the text of "opzioni.ini"; null: no file
        const char* program;
        bool filtered, stopped;
    } cases[] = {
        {"[accessiblità_editor]\nfiltro_epilessia_fotosensibile=\"1\"\n", flashing, true, true},
        {"[accessiblità_editor]\nfiltro_epilessia_fotosensibile=\"1\"\n", steady, true, false},
        {"[accessiblità_editor]\nfiltro_epilessia_fotosensibile=\"0\"\n", flashing, false, false},
        {"[accessiblità_editor]\nfiltro_epilessia_fotosensibile=\"2\"\n", flashing, false, false},
        {nullptr, flashing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options ? c.options : "no options") + c.program);
        fs::remove(SaveArea() / "opzioni.ini");
        if (c.options) WriteSaved("opzioni.ini", c.options);
        bool filterSeen = false, veiled = false;
        uint32_t veilPixel = 0;
        ProgramRunResult result = Run(c.program, 90, [&](int frames) {
            if (frames == 3)
                filterSeen = Rh_True(Rh_Call(nullptr, nullptr, g_fn_instance_exists, {RValue(double(kObjectTestAntiEpilessia))}));
            CInstance* filter = Rh_InstanceOf(
                Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectTestAntiEpilessia)), RValue(0)}));
            // The frame presented after the decision shows the grey veil over
            // the black or white background.
            if (filter && !veiled && Rh_Equals(Rh_Get(filter, g_var_grigio), 1)) {
                veiled = true;
                std::vector<uint8_t> frame(1000 * 700 * 4);
                if (PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) veilPixel = FramePixel(frame, 1000, 500, 350);
            }
        });
        EXPECT_EQ(result.exitCode, c.stopped ? 1 : 0);
        EXPECT_EQ(filterSeen, c.filtered);
        EXPECT_EQ(result.lastRoom, c.stopped ? "Editor" : "main_room");
        EXPECT_EQ(std::count(result.messages.begin(), result.messages.end(), warning), c.stopped ? 1 : 0);
        EXPECT_EQ(veiled, c.stopped);
        if (c.stopped) {
            EXPECT_TRUE(NearColour(veilPixel, 0x606060, 24) || NearColour(veilPixel, 0xA0A0A0, 24)) << std::hex << veilPixel;
        }
    }
}

// A restart asked by the program shows its screen on two frames, then the
// run starts again from "code.txt" as it is now.
TEST_F(RunHostRun, ARestartRunsTheProgramAgainFromCodeTxt) {
    double restartAfter = -1, timeAfter = -1;
    std::vector<std::string> tokensAfter;
    uint32_t duringRestart = 0, afterRestart = 0;
    std::vector<int> systems;
    // A pixel off the grid's lines (every 25 pixels).
    auto pixel = [] {
        std::vector<uint8_t> frame(1000 * 700 * 4);
        return PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data()) ? FramePixel(frame, 1000, 512, 662) : 0u;
    };
    Run(kEmptyProgram, 10, [&](int frames) {
        if (frames == 3) {
            Rh_Set(Controller(), g_var_restart, RValue(1));
            WriteSaved("code.txt", "INIZIA\nx = 5\nCICLO CONTINUO\n");
        }
        if (frames == 5) duringRestart = pixel();
        if (frames == 3 || frames == 9) systems.push_back(LiveParticleSystems());
        if (frames == 9) {
            afterRestart = pixel();
            restartAfter = Rh_Real(Controller(), g_var_restart);
            timeAfter = Rh_Real(Controller(), g_var_time);
            tokensAfter = Texts(Rh_Get(Controller(), g_var_tok));
        }
    });
    EXPECT_EQ(restartAfter, 0);
    // Frames 4 and 5 show the screen; the new run has drawn 9 - 5 frames.
    EXPECT_EQ(timeAfter, 4);
    EXPECT_NE(std::find(tokensAfter.begin(), tokensAfter.end(), "x"), tokensAfter.end());
    // The screen's dark veil over the grid's white, then the grid again.
    EXPECT_TRUE(NearColour(duringRestart, 0x1E1E1E, 24)) << std::hex << duringRestart;
    EXPECT_TRUE(NearColour(afterRestart, 0xFFFFFF)) << std::hex << afterRestart;
    // Each run stands on one particle system: the new run does not keep the
    // old run's system beside its own.
    EXPECT_EQ(systems, (std::vector<int>{1, 1}));
}

// The pause moves the run room aside with everything in it and brings it
// back unchanged after its time.
TEST_F(RunHostRun, APauseReturnsToTheRunUnchanged) {
    int32_t controllerBefore = -1, controllerAfter = -2;
    bool paused = false;
    double markAfter = -1;
    ProgramRunResult result = Run(kEmptyProgram, 30, [&](int frames) {
        if (frames == 3) {
            CInstance* controller = Controller();
            controllerBefore = controller->m_id;
            Rh_Set(controller, g_var_ripetizione, RValue(42));
            RValue x(0), y(0), object(kObjectPausaCtrl), pause;
            RValue* args[3] = {&x, &y, &object};
            kxl_Script_instance_create(controller, controller, pause, 3, args);
            Rh_SetBuiltin(Rh_InstanceOf(pause), g_var_alarm, RValue(10), 0);
        }
        if (g_CurrentRoomIndex == kRoomPause) paused = true;
        if (frames == 29) {
            controllerAfter = Controller() ? Controller()->m_id : -3;
            markAfter = Rh_Real(Controller(), g_var_ripetizione);
        }
    });
    EXPECT_TRUE(paused);
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(controllerAfter, controllerBefore);
    EXPECT_EQ(markAfter, 42);
    EXPECT_TRUE(fs::exists(SaveArea() / "pausa.png"));
}

// A pause waiting for its condition ends on the first frame of the pause
// room when the condition already holds; one whose condition never holds
// goes on.
TEST_F(RunHostRun, AConditionalPauseEndsWhenItsConditionHolds) {
    struct Case {
        const char* condition;
        const char* lastRoom;
    } cases[] = {{"vero", "main_room"}, {"falso", "pause_room"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        ProgramRunResult result = Run(kEmptyProgram, 12, [&](int frames) {
            if (frames != 2) return;
            CInstance* controller = Controller();
            RValue x(0), y(0), object(kObjectPausaCtrl), pause;
            RValue* args[3] = {&x, &y, &object};
            kxl_Script_instance_create(controller, controller, pause, 3, args);
            CInstance* pausa = Rh_InstanceOf(pause);
            Rh_SetBuiltin(pausa, g_var_alarm, RValue(-100), 0);
            Rh_Set(pausa, g_var_tasto, Rh_Text(c.condition));
        });
        EXPECT_EQ(result.lastRoom, c.lastRoom);
    }
}

// The small scripts the whole application shares, called in a run as its
// command families call them.
TEST_F(RunHostRun, TheSharedScriptsAnswerInARun) {
    struct Address {
        const char* address;
        double allowed;
    };
    const Address addresses[] = {
        {"http://example.org/gatto.png", 1},
        {"", 1},
        {"http://example.org/architettura.png", 0},  // a blocked word inside a longer one
        {"http://example.org/ARCHITETTURA.png", 0},  // capitals do not slip past
        {"https://www.XVideos.com/a.png", 0},        // a blocked host
    };
    std::vector<double> answers, depths;
    double createdDepth = 1, colourBefore = -1, colourAfter = -1, setAnswer = -1;
    std::string firstId, secondId;
    std::vector<std::string> unnamed;
    std::vector<size_t> randomLengths;
    Run(kEmptyProgram, 3, [&](int frames) {
        if (frames != 2) return;
        CInstance* self = Controller();
        // Scripts of the game data, found by their entries' names.
        for (const char* name : {"kxl_Script_instance_create", "kxl_Script_websafe_url",
                                 "kxl_Script___background_set_colour", "kxl_Script_ExecuteShell"})
            if (!Rh_HasBuiltin(name)) unnamed.push_back(name);
        for (const Address& a : addresses) {
            RValue address = Rh_Text(a.address), answer;
            RValue* args[1] = {&address};
            kxl_Script_websafe_url(self, self, answer, 1, args);
            answers.push_back(Rh_Number(answer));
        }
        for (double object : {52.0, 6.0, -1.0, 1000.0, 48.0}) {
            RValue index(object), depth;
            RValue* args[1] = {&index};
            kxl_Script_object_get_depth(self, self, depth, 1, args);
            depths.push_back(Rh_Number(depth));
        }
        // An object whose create event leaves the depth it was made at.
        RValue x(100), y(200), object(53), made;
        RValue* args[3] = {&x, &y, &object};
        kxl_Script_instance_create(self, self, made, 3, args);
        if (CInstance* instance = Rh_InstanceOf(made)) createdDepth = Rh_Number(Rh_GetBuiltin(instance, g_var_depth));
        RValue colour;
        kxl_Script___background_get_colour(self, self, colour, 0, nullptr);
        colourBefore = Rh_Number(colour);
        RValue red(255), answer;
        RValue* setArgs[1] = {&red};
        kxl_Script___background_set_colour(self, self, answer, 1, setArgs);
        setAnswer = Rh_Number(answer);
        kxl_Script___background_get_colour(self, self, colour, 0, nullptr);
        colourAfter = Rh_Number(colour);
        for (double n : {0.0, -3.0, 2.9}) {
            RValue count(n), letters;
            RValue* lengthArgs[1] = {&count};
            kxl_Script_random_string(self, self, letters, 1, lengthArgs);
            randomLengths.push_back(std::string(letters.CStrOrEmpty()).size());
        }
        RValue id;
        kxl_Script_device_get_id(self, self, id, 0, nullptr);
        firstId = id.CStrOrEmpty();
        kxl_Script_device_get_id(self, self, id, 0, nullptr);
        secondId = id.CStrOrEmpty();
    });
    EXPECT_EQ(unnamed, std::vector<std::string>{});
    ASSERT_EQ(answers.size(), std::size(addresses));
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], addresses[i].allowed) << addresses[i].address;
    EXPECT_EQ(depths, (std::vector<double>{-99, 0, 0, 0, -99}));
    EXPECT_EQ(createdDepth, -99);
    // The run room's colour, as its controller set it, then the one set here.
    EXPECT_EQ(colourBefore, 32896);
    EXPECT_EQ(setAnswer, 255);
    EXPECT_EQ(colourAfter, 255);
    ASSERT_EQ(firstId.size(), 25u);
    EXPECT_EQ(firstId.substr(0, 6), "Orvena");
    EXPECT_TRUE(std::all_of(firstId.begin() + 6, firstId.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    EXPECT_EQ(secondId, firstId);
    EXPECT_EQ(randomLengths, (std::vector<size_t>{0, 0, 2}));
    EXPECT_NE(ReadText(SaveArea() / "ga.ini").find(firstId), std::string::npos);
}

// The shell command starts the program its text names and nothing else: a
// text that a shell would read as two commands names no program at all.
TEST_F(RunHostRun, TheShellCommandStartsTheNamedProgramAndNeverAShell) {
    const fs::path script = RunDir() / "segna.sh";
    std::ofstream(script) << "#!/bin/sh\necho ran > \"$0.ran\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::string commands[] = {script.string(), script.string() + "; touch " + (RunDir() / "altro").string()};
    Run(kEmptyProgram, 3, [&](int frames) {
        if (frames != 2) return;
        for (const std::string& command : commands) {
            RValue text = Rh_Text(command), wait(true), ignored;
            RValue* args[2] = {&text, &wait};
            kxl_Script_ExecuteShell(Controller(), Controller(), ignored, 2, args);
        }
    });
    EXPECT_TRUE(fs::exists(RunDir() / "segna.sh.ran"));
    EXPECT_FALSE(fs::exists(RunDir() / "altro"));
}

// Releasing Ctrl while Alt is held switches the diagnostic overlay; Ctrl
// alone changes nothing.
TEST_F(RunHostRun, CtrlReleasedWithAltHeldSwitchesTheDebugOverlay) {
    std::vector<double> seen;
    Run(kEmptyProgram, 12, [&](int frames) {
        switch (frames) {
        case 1: IO_OnKeyDown(17, false); break;
        case 2: IO_OnKeyUp(17); break;  // without Alt
        case 3: seen.push_back(Rh_Number(Rh_Get(Controller(), g_var_debug))); break;
        case 4: IO_OnKeyDown(18, false), IO_OnKeyDown(17, false); break;
        case 5: IO_OnKeyUp(17); break;
        case 6: seen.push_back(Rh_Number(Rh_Get(Controller(), g_var_debug))); break;
        case 7: IO_OnKeyDown(17, false); break;
        case 8: IO_OnKeyUp(17); break;
        case 9: seen.push_back(Rh_Number(Rh_Get(Controller(), g_var_debug))); break;
        }
    });
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 0}));
}

// The diagnostic overlay scrolls with the arrow keys once a run has drawn
// ten frames: 20 pixels a frame while Up is held, none with Down held too.
TEST_F(RunHostRun, TheDebugOverlayScrollsWithTheArrowKeysAfterTenFrames) {
    std::vector<double> ys;
    Run(kEmptyProgram, 36, [&](int frames) {
        CInstance* self = Controller();
        if (frames == 1) Rh_Set(self, g_var_debug, RValue(1));
        if (frames == 5) IO_OnKeyDown(38, false);  // Up held from the sixth frame
        if (frames == 20) ys.push_back(Rh_Number(Rh_GetBuiltin(self, g_var_y)));
        if (frames == 30) {
            ys.push_back(Rh_Number(Rh_GetBuiltin(self, g_var_y)));
            IO_OnKeyDown(40, false);
        }
        if (frames == 35) ys.push_back(Rh_Number(Rh_GetBuiltin(self, g_var_y)));
    });
    IO_OnKeyUp(38);
    IO_OnKeyUp(40);
    // Frames 10 to 19 scrolled (time above 10), then ten more, then both keys held.
    EXPECT_EQ(ys, (std::vector<double>{-200, -400, -400}));
}

// The older numbered backgrounds live on reserved layers behind every other
// layer of the room, each made anew when it is set again.
TEST_F(RunHostRun, ALegacyBackgroundLivesOnItsReservedLayerBehindTheRoom) {
    std::vector<std::string> names;
    std::vector<double> depths;
    double firstLayer = -1, secondLayer = -1;
    Run(kEmptyProgram, 3, [&](int frames) {
        if (frames != 2) return;
        CInstance* self = Controller();
        for (int call = 0; call < 2; ++call) {
            RValue values[] = {RValue(2),    RValue(true), RValue(false), RValue(-1), RValue(0),
                               RValue(0),    RValue(false), RValue(false), RValue(1), RValue(1),
                               RValue(false), RValue(0),   RValue(0),     RValue(16777215), RValue(1)};
            RValue* list[15];
            for (int i = 0; i < 15; ++i) list[i] = &values[i];
            RValue pair;
            kxl_Script___background_set_element(self, self, pair, 15, list);
            const RValue layer = *Array_ElementAt(pair.pArray, 1);
            (call == 0 ? firstLayer : secondLayer) = Rh_Number(layer);
        }
        for (const std::string& name : {std::string("Compatibility_Background_2"), std::string("Compatibility_Colour")}) {
            RValue layer = Rh_Call(self, self, g_fn_layer_get_id, {Rh_Text(name)});
            names.push_back(Rh_Call(self, self, g_fn_layer_get_name, {layer}).CStrOrEmpty());
            depths.push_back(Rh_Number(Rh_Call(self, self, g_fn_layer_get_depth, {layer})));
        }
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Compatibility_Background_2", "Compatibility_Colour"}));
    EXPECT_EQ(depths, (std::vector<double>{2147483300.0, 2147483600.0}));
    EXPECT_NE(firstLayer, secondLayer);
}

// The circular-motion demo turns by a degree a frame on a circle of about
// 114.59 pixels whose centre lies a quarter turn to its left.
TEST_F(RunHostRun, TheCircularMotionDemoRunsOnItsCircle) {
    CInstance* demo = nullptr;
    double direction = -1, radius = -1, centreX = -1, centreY = -1;
    Run(kEmptyProgram, 4, [&](int frames) {
        if (frames == 1) {
            RValue made = Rh_Call(Controller(), Controller(), g_fn_instance_create_depth,
                                  {RValue(400), RValue(300), RValue(0), RValue(1)});
            demo = Rh_InstanceOf(made);
        }
        if (frames == 2 && demo) {
            direction = Rh_Number(Rh_GetBuiltin(demo, g_var_direction));
            radius = Rh_Real(demo, g_var_raggio);
            // Where the centre was drawn from: the position of that draw plus the offset.
            centreX = 400 + Rh_Real(demo, g_var_xc);
            centreY = 300 + Rh_Real(demo, g_var_yc);
        }
    });
    EXPECT_EQ(direction, 1);
    EXPECT_NEAR(radius, 114.59, 0.01);
    EXPECT_NEAR(centreX, 398.0, 0.05);
    EXPECT_NEAR(centreY, 185.4, 0.05);
}

// The background colour a program sets (as its assignment to the window
// value does: through the colour layer, with the grid hidden) fills the
// picture the user sees.
TEST_F(RunHostRun, TheBackgroundColourAProgramSetsFillsThePicture) {
    std::vector<uint8_t> frame;
    Run(kEmptyProgram, 5, [&](int frames) {
        CInstance* self = Controller();
        if (frames == 1) {
            RValue red(255), ignored;
            RValue* args[1] = {&red};
            kxl_Script___background_set_colour(self, self, ignored, 1, args);
            Rh_Set(self, g_var_griglia_visibile, RValue(0));
        }
        if (frames == 4) {
            frame.assign(1000 * 700 * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
        }
    });
    CheckPixels(frame, 1000, 700, {{500, 350, 0x0000FF, "the red background"}, {12, 412, 0x0000FF, "no grid"}});
}

// The images a program loaded end with its run, but stay while it pauses.
TEST_F(RunHostRun, ImagesAProgramLoadedGoWithTheRunButStayForAPause) {
    std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    ASSERT_TRUE(Image_WritePNG((RunDir() / "immagine.png").c_str(), pixels.data(), 4, 4));
    struct Case {
        bool pause;
        bool kept;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        double sprite = -1;
        bool exists = !c.kept;
        Run(kEmptyProgram, 8, [&](int frames) {
            CInstance* self = Controller();
            if (frames == 1) {
                // As the drawing commands load one: the sprite past the application's own.
                sprite = Rh_Number(Rh_Call(self, self, g_fn_sprite_add,
                                           {Rh_Text((RunDir() / "immagine.png").string()), RValue(1), RValue(false),
                                            RValue(false), RValue(0), RValue(0)}));
                Rh_SetGlobal(g_var_tot_img_load, RValue(sprite));
                if (c.pause) {
                    RValue x(0), y(0), object(kObjectPausaCtrl), pause;
                    RValue* args[3] = {&x, &y, &object};
                    kxl_Script_instance_create(self, self, pause, 3, args);
                    Rh_SetBuiltin(Rh_InstanceOf(pause), g_var_alarm, RValue(100), 0);
                } else {
                    IO_OnKeyDown(27, false);
                }
            }
            if (frames == 6) exists = Rh_True(Rh_Call(nullptr, nullptr, g_fn_sprite_exists, {RValue(sprite)}));
        });
        EXPECT_GT(sprite, 55);  // past the application's own sprites
        EXPECT_EQ(exists, c.kept);
        IO_OnKeyUp(27);
    }
}

// The block list object removes the lists of earlier versions from the save area.
TEST_F(RunHostRun, TheBlockListRemovesTheOldListFiles) {
    const char* const old[] = {"bltmp.txt", "black_list_aggiornata.txt", "black_list.txt"};
    for (const char* name : old) WriteSaved(name, "porno\n");
    Run(kEmptyProgram, 2);
    for (const char* name : old) EXPECT_FALSE(fs::exists(SaveArea() / name)) << name;
}

// The colour-dimming option lays a warm veil over the run's picture.
TEST_F(RunHostRun, TheColourDimmingOptionVeilsThePicture) {
    uint32_t seen = 0;
    Run(kEmptyProgram, 4, [&](int frames) {
        if (frames == 1) Rh_SetGlobal(g_var_attenua_colori, RValue(1));
        if (frames == 3) {
            std::vector<uint8_t> frame(1000 * 700 * 4);
            if (PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) seen = FramePixel(frame, 1000, 12, 412);
        }
    });
    // A quarter of hue 35, saturation 200, value 200 over the grid's white.
    EXPECT_TRUE(NearColour(seen, 0xD4E8F2, 12)) << std::hex << seen;
}

// The program's timers fall by a thirtieth each step, two decimals kept,
// whole again every 34 steps; other names are left alone.
TEST_F(RunHostRun, TheProgramsTimersCountDownEveryStep) {
    struct Seen {
        int frames;
        const char* name;
        const char* text;
        bool number;  // held as a number rather than a text
    };
    const Seen expected[] = {
        {1, "timer_1", "1.97", false}, {34, "timer_1", "1", true}, {35, "timer_1", "0.97", false},
        {67, "timer_1", "0.01", false}, {68, "timer_1", "0", false}, {20, "timer_9", "2", false},
        {20, "Timer_1", "2", false},
    };
    std::vector<std::string> seen(std::size(expected));
    std::vector<bool> numbers(std::size(expected));
    Run("INIZIA\ntimer_1 = 2\ntimer_9 = 2\nTimer_1 = 2\nCICLO CONTINUO\n", 70, [&](int frames) {
        const std::vector<std::string> names = Texts(Rh_Get(Controller(), g_var_vari));
        for (size_t e = 0; e < std::size(expected); ++e) {
            if (expected[e].frames != frames) continue;
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == expected[e].name) {
                    RValue value = Rh_Get(Controller(), g_var_val, int(i));
                    seen[e] = Rh_String(value);
                    numbers[e] = value.Kind() == VALUE_NUMBER;
                }
        }
    });
    for (size_t e = 0; e < std::size(expected); ++e) {
        SCOPED_TRACE(std::string(expected[e].name) + " after " + std::to_string(expected[e].frames));
        EXPECT_EQ(seen[e], expected[e].text);
        EXPECT_EQ(numbers[e], expected[e].number);
    }
}

// A program whose loop draws the same picture every frame is not drawn and
// presented again: the window keeps showing it, exactly. A loop that moves
// what it draws has every frame drawn.
TEST_F(RunHostRun, AStillPictureIsNotDrawnAgainAndAMovingOneIsDrawnEveryFrame) {
    constexpr uint32_t kCircleRed = 0x0000FF;  // as FramePixel gives it
    struct Case {
        const char* what;
        const char* program;
        bool still;
    };
    const Case cases[] = {
        {"the grid alone", kEmptyProgram, true},
        {"a circle in place", "INIZIA\nCICLO CONTINUO\ndisegna cerchio --> (X: 500) (Y: 350) (RAGGIO: 60) (COLORE: 255)\n",
         true},
        {"a circle moving right",
         "INIZIA\npos = 300\nCICLO CONTINUO\npos = pos + 4\ndisegna cerchio --> (X: pos) (Y: 350) (RAGGIO: 60) (COLORE: 255)\n",
         false},
    };
    // Frames that seem fast, whatever the machine's load: a slow one would
    // draw the slow-frame warning into the picture and change it.
    g_fakeStep = 10;
    g_mainThread = std::this_thread::get_id();
    Timing_SetClock(&kSteppingClock);
    for (const Case& c : cases) {
        std::vector<uint8_t> early, late;
        int64_t keptEarly = -1, keptLate = -1;
        const ProgramRunResult result = Run(c.program, 31, [&](int f) {
            if (f == 10) early = WindowFrame(), keptEarly = PlatGpu_FramesKept();
            if (f == 30) late = WindowFrame(), keptLate = PlatGpu_FramesKept();
        });
        EXPECT_EQ(result.exitCode, 0) << c.what;
        ASSERT_EQ(late.size(), size_t(kRunWidth) * kRunHeight * 4) << c.what;
        // A grid cell's white, left of the circles' path.
        CheckPixels(late, kRunWidth, kRunHeight, {{12, 412, 0xFFFFFF, "the grid's white cell"}});
        if (c.still) {
            if (std::string(c.program) != kEmptyProgram) {
                EXPECT_TRUE(NearColour(FramePixel(late, kRunWidth, 500, 350), kCircleRed, 40)) << c.what;
            }
            // Most of twenty: a frame whose calls begin otherwise (the window's
            // settling) is drawn, and the next one is the model again.
            EXPECT_GE(keptLate - keptEarly, 10) << c.what << ": twenty frames, the picture unchanged";
            EXPECT_TRUE(late == early) << c.what;
        } else {
            EXPECT_EQ(keptLate - keptEarly, 0) << c.what;
            // Twenty steps of 4 pixels: the circle's left edge has moved 80 to the right.
            EXPECT_TRUE(NearColour(FramePixel(early, kRunWidth, 300, 350), kCircleRed, 40)) << c.what;
            EXPECT_FALSE(NearColour(FramePixel(late, kRunWidth, 300, 350), kCircleRed, 40)) << c.what;
            EXPECT_TRUE(NearColour(FramePixel(late, kRunWidth, 420, 350), kCircleRed, 40)) << c.what;
        }
    }
}

// A texture page is decoded and uploaded whole the first time one of its
// frames is drawn. Small frames share a page and each large one has a page
// of its own, so the editor's first frame decodes the small frames' page and
// what that frame showed, never the large panels of the screens it did not
// show. A program's start draws no frame of the editor, and the run room's
// first frames draw no sprite: it decodes no page at all.
TEST_F(RunHostRun, TheStartDecodesOnlyThePagesOfWhatItsFirstFramesDraw) {
    const char* const sprites[] = {
        "spr_esegui",           // the run button
        "spr_icone_palette",    // the palette's icons
        "spr_sfondo_progetti",  // the projects screen
        "spr_lista_caratteri",  // the font list
        "spr_pannello_pagina",  // the page panel
    };
    struct Case {
        const char* what;
        bool editor;
        std::vector<int> ready;  // of each sprite's page, in the order above
    };
    const Case cases[] = {
        {"the editor's start", true, {1, 1, 0, 0, 0}},
        {"a program's start", false, {0, 0, 0, 0, 0}},
    };
    auto pageOf = [](double sprite) {
        const RValue handle = Rh_Call(nullptr, nullptr, g_fn_sprite_get_texture, {RValue(sprite), RValue(0)});
        return GR_Texture_ResolveHandle(handle.v64, nullptr);
    };
    auto ready = [](int32_t page) { return Rh_True(Rh_Call(nullptr, nullptr, g_fn_texture_is_ready, {RValue(page)})); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> readiness;
        int64_t readyPixels = -1;
        ProgramRunOptions options;
        options.program = kEmptyProgram;
        options.editor = c.editor;
        options.frames = 2;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.beforeFrame = [&](int f) {
            if (f != 1) return;
            for (const char* name : sprites) {
                const double index = double(Rh_Call(nullptr, nullptr, g_fn_asset_get_index, {Rh_Text(name)}));
                readiness.push_back(index < 0 ? -1 : int(ready(pageOf(index))));
            }
            // Every sprite page the start made ready, by its pixels.
            std::set<int32_t> pages;
            for (int sprite = 0; sprite < 256; ++sprite)
                if (Rh_True(Rh_Call(nullptr, nullptr, g_fn_sprite_exists, {RValue(sprite)}))) pages.insert(pageOf(sprite));
            readyPixels = 0;
            for (int32_t page : pages)
                if (page >= 0 && ready(page)) {
                    const GRTexture* record = GR_Texture_Find(page);
                    readyPixels += int64_t(record->width) * record->height;
                }
        };
        const ProgramRunResult result = Program_Run(options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(readiness, c.ready);
        if (c.editor) {
            // Less than one page of the 2048 x 2048 pages all frames once shared.
            EXPECT_GT(readyPixels, 0);
            EXPECT_LT(readyPixels, 2048 * 2048);
        } else {
            EXPECT_EQ(readyPixels, 0);
        }
    }
}

}  // namespace
