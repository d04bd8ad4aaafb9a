// The native extensions of the window and the desktop in the real program:
// the close button returns a run to the editor or ends a pause while the run
// host hooks the close command, and ends the program when nothing takes it;
// the sample object asks before a close; the wrappers' records reach an
// extension byte for byte; the shell-execute extension opens a folder with
// the desktop's opener and starts nothing else.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "gamedata/asset_indices.h"
#include "platform/quit_signal.h"
#include "platform/tests/pushed_events.h"
#include "runtime/data/chunk_in.h"
#include "runtime/host/dialogs.h"
#include "runtime/window/game_window.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/manifest.h"

namespace fs = std::filesystem;

namespace {

const char* const kEmptyProgram = "INIZIA\nCICLO CONTINUO\n";
constexpr int kObjectSampleWindowClose = game_object::obj_sample_ex_patch_windowclose;

CInstance* Controller() {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

void PushClose() { PushedEvents_Window(g_hWnd, SDL_WINDOWEVENT_CLOSE); }

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

RValue CallScript(RValue& (*script)(CInstance*, CInstance*, RValue&, int, RValue**), std::vector<RValue> values) {
    std::vector<RValue*> args;
    for (RValue& value : values) args.push_back(&value);
    RValue result;
    script(Controller(), Controller(), result, int(args.size()), args.data());
    return result;
}

// Answers every question as the test says and keeps what was asked.
class QuestionAnswers final : public DialogHost {
public:
    explicit QuestionAnswers(int button) : m_button(button) {}
    void Begin(const DialogRequest& request) override { asked.push_back(request.text); }
    bool Poll(DialogAnswer* answer) override {
        answer->button = m_button;
        return true;
    }
    void Cancel() override {}
    std::vector<std::string> asked;

private:
    int m_button;
};

class NativeExtensionsRun : public AppRunTest {
protected:
    NativeExtensionsRun() : AppRunTest("native_extensions_run") {}
    void TearDown() override {
        PlatSignal_ClearQuit();
        AppRunTest::TearDown();
    }

    // Runs the empty program for `frames` frames; the result's last frame is
    // the last one the run reached (fewer when the program ended).
    struct Outcome {
        ProgramRunResult result;
        int lastFrame = -1;
    };
    Outcome RunEmpty(int frames, std::function<void(int)> beforeFrame) {
        Outcome outcome;
        outcome.result = Run(kEmptyProgram, frames, [&](int f) {
            outcome.lastFrame = f;
            beforeFrame(f);
        });
        return outcome;
    }

    // The application's game data packed with one extension's library file
    // named otherwise in its manifest; empty, with a failure, when it
    // cannot be.
    std::string PackWithLibraryFile(const std::string& file, const std::string& instead) {
        const fs::path folder = RunDir() / "gamedata";
        fs::copy(ORVENA_GAMEDATA_DIR, folder, fs::copy_options::recursive);
        std::string manifest = ReadText(folder / "game.json");
        const std::string from = "\"file\": \"" + file + "\"";
        const size_t at = manifest.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << from << " in the manifest";
            return "";
        }
        manifest.replace(at, from.size(), "\"file\": \"" + instead + "\"");
        std::ofstream(folder / "game.json", std::ios::binary) << manifest;
        std::vector<uint8_t> image;
        std::string error;
        if (!Manifest_Pack(folder.string(), image, error)) {
            ADD_FAILURE() << error;
            return "";
        }
        return WriteGame(image, "data.win");
    }
};

// The run room hooks the close command: a close returns to the editor and the
// program goes on; two closes before the run room's next check count as one.
// Without the hook the same close ends the program.
TEST_F(NativeExtensionsRun, TheCloseButtonReturnsARunToTheEditorWhileHooked) {
    struct Case {
        const char* name;
        bool unhook;
        int closes;
        const char* lastRoom;  // empty: the program ended before its last frame
        bool goesOn;
    } cases[] = {{"hooked", false, 1, "Editor", true},
                 {"hooked, two closes", false, 2, "Editor", true},
                 {"not hooked", true, 1, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = RunEmpty(12, [&](int frames) {
            if (frames == 3 && c.unhook) CallScript(kxl_Script_window_command_unhook, {RValue(61536)});
            if (frames == 4)
                for (int i = 0; i < c.closes; ++i) PushClose();
        });
        EXPECT_EQ(run.result.lastRoom, c.lastRoom);
        EXPECT_EQ(run.lastFrame, c.goesOn ? 11 : 4);
        EXPECT_EQ(run.result.exitCode, 0);
    }
}

// In the pause room the hook made by the run room is still in force: a close
// ends a pause whose condition never holds, back in the run room.
TEST_F(NativeExtensionsRun, ACloseDuringAPauseEndsThePause) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        bool paused = false;
        Outcome run = RunEmpty(16, [&](int frames) {
            if (frames == 2) {
                RValue pause = CallScript(kxl_Script_instance_create, {RValue(0), RValue(0), RValue(kObjectPausaCtrl)});
                CInstance* pausa = Rh_InstanceOf(pause);
                Rh_SetBuiltin(pausa, g_var_alarm, RValue(-100), 0);
                Rh_Set(pausa, g_var_tasto, Rh_Text("falso"));
            }
            if (g_CurrentRoomIndex == kRoomPause) paused = true;
            if (frames == 8 && close) PushClose();
        });
        EXPECT_TRUE(paused);
        EXPECT_EQ(run.result.lastRoom, close ? "main_room" : "pause_room");
        EXPECT_EQ(run.lastFrame, 15);
    }
}

// A quit signal ends the program even while the close command is hooked.
TEST_F(NativeExtensionsRun, SigtermEndsTheProgramWhileTheCloseIsHooked) {
    Outcome run = RunEmpty(20, [&](int frames) {
        if (frames == 4) raise(SIGTERM);
    });
    EXPECT_EQ(run.lastFrame, 4);
}

// The sample object captures the close and asks its question: "no" keeps the
// program running and a later close asks again; "yes" ends it.
TEST_F(NativeExtensionsRun, TheSampleObjectAsksBeforeAClose) {
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        QuestionAnswers answers(answer);
        DialogHost* previous = nullptr;
        Outcome run = RunEmpty(16, [&](int frames) {
            if (frames == 2) {
                // Only the capture may take the close: the run room's hook would come first.
                CallScript(kxl_Script_window_command_unhook, {RValue(61536)});
                CallScript(kxl_Script_instance_create, {RValue(0), RValue(0), RValue(kObjectSampleWindowClose)});
                previous = Dialog_SetHost(&answers);
            }
            if (frames == 4 || frames == 8) PushClose();
        });
        Dialog_SetHost(previous);
        const std::string question = "Are you sure you want to quit? You may lose any unsaved progress!";
        if (answer == 0) {
            EXPECT_EQ(run.lastFrame, 15);
            EXPECT_EQ(answers.asked, (std::vector<std::string>{question, question}));
        } else {
            EXPECT_LT(run.lastFrame, 8);
            EXPECT_EQ(answers.asked, (std::vector<std::string>{question}));
        }
    }
}

// The four start-up entries of the compiled-code table, each counted as it
// runs: the runtime takes the table as the test hands it, so the counting
// copies stand in for the application's entries and call them in turn.
std::vector<int> g_startUpCalls;
std::vector<PFUNC_COMPILED_SCRIPT> g_startUpEntries(4, nullptr);

template <int N>
RValue& CountedStartUp(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    g_startUpCalls.push_back(N);
    return g_startUpEntries[N](self, other, result, argc, args);
}

// Both argument buffers exist as globals, undefined, before the first room;
// the run room's hook then makes the window-command buffer at its 12 bytes.
// Each of the four start-up entries ran once, in order, before the first
// frame, and none runs again later in the run.
TEST_F(NativeExtensionsRun, TheStartUpCodeLeavesBothBuffersUndefinedBeforeTheFirstRoom) {
    const CompiledCodeInfo* app = App_CompiledCode();
    std::vector<CompiledScriptEntry> entries(app->entries, app->entries + app->entryCount + 1);
    const PFUNC_COMPILED_SCRIPT counted[4] = {CountedStartUp<0>, CountedStartUp<1>, CountedStartUp<2>,
                                              CountedStartUp<3>};
    int replaced = 0;
    for (CompiledScriptEntry& entry : entries) {
        for (int n = 0; n < 4; ++n) {
            if (!entry.name || std::string(entry.name) != "kxl_GlobalScript_" + std::to_string(n)) continue;
            g_startUpEntries[size_t(n)] = entry.function;
            entry.function = counted[n];
            ++replaced;
        }
    }
    ASSERT_EQ(replaced, 4);
    CompiledCodeInfo program = *app;
    program.entries = entries.data();
    Code_SetCompiledCode(&program);
    g_startUpCalls.clear();

    std::vector<int> callsAtFirstFrame;
    bool arduinoExists = false;
    RValue arduino;
    double windowBufferSize = -1;
    Run(kEmptyProgram, 6, [&](int frames) {
        if (frames != 1) return;
        callsAtFirstFrame = g_startUpCalls;
        arduinoExists = Rh_True(Rh_Call(nullptr, nullptr, g_fn_variable_global_exists, {Rh_Text("__Arduino_buffer")}));
        arduino = Rh_GetGlobal(g_var___Arduino_buffer);
        windowBufferSize = Rh_Number(
            Rh_Call(nullptr, nullptr, g_fn_buffer_get_size, {Rh_GetGlobal(g_var___window_command_hook_buffer)}));
    });
    Code_SetCompiledCode(app);
    EXPECT_EQ(callsAtFirstFrame, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(g_startUpCalls, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(arduinoExists);
    EXPECT_EQ(arduino.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(windowBufferSize, 12);
}

// The game data is untrusted: one extension function id far beyond what
// the extension chunk can hold (the setup would size its id tables by it) is
// refused as malformed with the loader's message, and no room is entered.
TEST_F(NativeExtensionsRun, AnExtensionFunctionIdBeyondItsChunkRefusesTheGameData) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_Pack(ORVENA_GAMEDATA_DIR, image, error)) << error;
    const auto u32 = [&](size_t at) { return at + 4 <= image.size() ? Image_ReadU32(image.data() + at) : 0u; };
    size_t extn = 0;
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + u32(at + 4))
        if (std::memcmp(image.data() + at, "EXTN", 4) == 0) extn = at + 8;
    ASSERT_NE(extn, 0u);
    // The first function of the first file of the first package.
    const size_t package = u32(extn + 4), files = u32(package + 16), file = u32(files + 4);
    ASSERT_GT(u32(files), 0u);
    ASSERT_GT(u32(file + 16), 0u);
    const size_t function = u32(file + 20);
    ASSERT_GT(function, 0u);
    ASSERT_GT(u32(function + 4), 0u);
    for (int k = 0; k < 4; ++k) image[function + 4 + size_t(k)] = uint8_t(0x7ffffff0u >> (8 * k));
    UseGame(WriteGame(image, "data.win"));

    const ProgramRunResult result = Run(kEmptyProgram, 2);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.lastRoom, "");
    bool told = false;
    for (const std::string& message : result.messages)
        told |= message.find("Malformed game data: EXTN chunk: an extension function id larger than the chunk can hold") !=
                std::string::npos;
    EXPECT_TRUE(told) << (result.messages.empty() ? std::string("no message") : result.messages[0]);
}

// The serial-port extension is declared without its library (the game
// names a file nowhere to be found): every function of it answers the
// number 0, so a handle reads as not connected, and the end of a run deletes
// the connection and forgets it as -99.
TEST_F(NativeExtensionsRun, TheSerialPortExtensionAnswersZeroWithoutItsLibrary) {
    const std::string game = PackWithLibraryFile("arduino.so", "arduino_absent.so");
    ASSERT_FALSE(game.empty());
    UseGame(game);

    struct Answer {
        const char* name;
        std::vector<RValue> args;
        int kind = -1;
        double value = -1;
    };
    std::vector<Answer> answers = {
        {"arduino_connected", {RValue(-99)}},
        {"arduino_connected", {RValue(3)}},
        {"arduino_create", {Rh_Text("COM3"), RValue(9600)}},
        {"arduino_write", {RValue(3), Rh_Text("ciao"), RValue(5)}},
        {"arduino_read_line", {RValue(3)}},  // declared as text, answered as the number
        {"arduino_delete", {RValue(-99)}},
        {"arduino_read_text_raw", {RValue(0), RValue(16)}},
        {"arduino_write_buffer_raw", {RValue(0), RValue(28)}},
    };
    RValue arduinoInRun, arduinoAfter;
    Outcome run = RunEmpty(10, [&](int frames) {
        if (frames == 2) {
            for (Answer& answer : answers) {
                RValue result;
                switch (answer.args.size()) {
                case 1: result = Rh_CallExtension(Controller(), Controller(), answer.name, {answer.args[0]}); break;
                case 2: result = Rh_CallExtension(Controller(), Controller(), answer.name, {answer.args[0], answer.args[1]}); break;
                default:
                    result = Rh_CallExtension(Controller(), Controller(), answer.name,
                                     {answer.args[0], answer.args[1], answer.args[2]});
                }
                answer.kind = int(result.Kind());
                answer.value = result.Kind() == VALUE_NUMBER ? Rh_Number(result) : -1;
            }
            // A handle the run host must forget at the end of the run.
            Rh_SetGlobal(g_var_arduino, RValue(3));
        }
        if (frames == 3) arduinoInRun = Rh_GetGlobal(g_var_arduino);
        if (frames == 4) PushClose();
        if (frames == 9) arduinoAfter = Rh_GetGlobal(g_var_arduino);
    });
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        EXPECT_EQ(answer.kind, int(VALUE_NUMBER));
        EXPECT_EQ(answer.value, 0);
    }
    EXPECT_EQ(run.result.lastRoom, "Editor");
    EXPECT_EQ(Rh_Number(arduinoInRun), 3);
    EXPECT_EQ(arduinoAfter.Kind(), VALUE_NUMBER);
    EXPECT_EQ(Rh_Number(arduinoAfter), -99);
}

// The wrappers write their records into the shared buffer and hand a test
// library standing in for the extension the buffer and the record's size.
class WindowRecordsRun : public NativeExtensionsRun {
protected:
    // The application's game data with the window-command extension taken
    // from the recording library.
    std::string PackRecordingGame() { return PackWithLibraryFile("window_command", "window_record_test.so"); }
};

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

std::vector<uint8_t> Le(uint64_t value, int bytes) {
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(WindowRecordsRun, TheWrappersRecordsHaveTheirLayoutsAndSizes) {
    const fs::path log = RunDir() / "records.txt";
    setenv("WINDOW_RECORD_LOG", log.c_str(), 1);
    ProgramRunOptions options;
    options.program = kEmptyProgram;
    options.frames = 3;
    options.out = stderr;
    options.runnerArguments = {"-game", PackRecordingGame()};
    uint64_t handle = 0;
    struct Call {
        RValue& (*script)(CInstance*, CInstance*, RValue&, int, RValue**);
        std::vector<RValue> args;
    };
    std::vector<double> results;
    std::vector<double> sizes;
    options.beforeFrame = [&](int frames) {
        if (frames != 2) return;
        RValue h = Rh_Call(nullptr, nullptr, g_fn_int64, {Rh_Call(nullptr, nullptr, g_fn_window_handle)});
        handle = h.Kind() == VALUE_INT64 ? uint64_t(h.v64) : uint64_t(Rh_Number(h));
        fs::remove(log);
        setenv("WINDOW_RECORD_ANSWERS", "1", 1);
        auto bufferSize = [] {
            return Rh_Number(
                Rh_Call(nullptr, nullptr, g_fn_buffer_get_size, {Rh_GetGlobal(g_var___window_command_hook_buffer)}));
        };
        // As right after start: the first call makes the buffer at its own size.
        RValue ignored;
        kxl_GlobalScript_2(nullptr, nullptr, ignored, 0, nullptr);
        const Call calls[] = {
            {kxl_Script_window_command_check, {RValue(61536)}},
            {kxl_Script_window_command_hook, {RValue(61536)}},
            {kxl_Script_window_command_check, {RValue(-2)}},
            {kxl_Script_window_get_background_redraw, {}},
            {kxl_Script_window_command_run, {RValue(61536)}},
            {kxl_Script_window_command_run, {RValue(61536), RValue(0x01020304)}},
            {kxl_Script_window_command_unhook, {RValue(258)}},
            {kxl_Script_window_command_get_active, {RValue(7)}},
            {kxl_Script_window_command_set_active, {RValue(7), RValue(true)}},
            {kxl_Script_window_set_background_redraw, {RValue(true)}},
            {kxl_Script_window_get_topmost, {}},
            {kxl_Script_window_set_topmost, {}},
            {kxl_Script_window_get_taskbar_button_visible, {}},
            {kxl_Script_window_set_taskbar_button_visible, {RValue(true)}},
            {kxl_Script_window_set_visible_w, {RValue(false)}},
        };
        for (const Call& call : calls) {
            results.push_back(Rh_Number(CallScript(call.script, call.args)));
            sizes.push_back(bufferSize());
        }
    };
    Program_Run(options);
    unsetenv("WINDOW_RECORD_LOG");
    unsetenv("WINDOW_RECORD_ANSWERS");

    const auto H = Le(handle, 8);
    const std::vector<uint8_t> command = Le(61536, 4);
    const std::vector<std::string> expected = {
        "window_command_check_raw 4 " + Hex(command),
        "window_command_hook_raw 12 " + Hex(H + command),
        "window_command_check_raw 4 " + Hex(Le(uint32_t(-2), 4)),
        // Nothing written: offset 0 holds what the check left there.
        "window_get_background_redraw_raw 1 fe",
        // One argument: the flag is 0 and the parameter's bytes are the
        // buffer's old ones (zeros, never written yet); 17 are passed.
        "window_command_run_raw 17 " + Hex(H + command + Le(0, 1) + Le(0, 4)),
        "window_command_run_raw 17 " + Hex(H + command + Le(1, 1) + Le(0x01020304, 4)),
        "window_command_unhook_raw 12 " + Hex(H + Le(258, 4)),
        "window_command_get_active_raw 12 " + Hex(H + Le(7, 4)),
        "window_command_set_active_raw 13 " + Hex(H + Le(7, 4) + Le(1, 1)),
        "window_set_background_redraw_raw 9 " + Hex(H + Le(1, 1)),
        "window_get_topmost_raw 8 " + Hex(H),
        // No argument: the flag is 0.
        "window_set_topmost_raw 9 " + Hex(H + Le(0, 1)),
        "window_get_taskbar_button_visible_raw 8 " + Hex(H),
        "window_set_taskbar_button_visible_raw 9 " + Hex(H + Le(1, 1)),
        "window_set_visible_w_raw 9 " + Hex(H + Le(0, 1)),
    };
    std::vector<std::string> lines;
    std::istringstream text(ReadText(log));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // The run room's own check of its next step follows the test's calls.
    if (lines.size() > expected.size()) lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    EXPECT_NE(handle, 0u);
    // The library's answer comes back unchanged; the buffer is made at 4 bytes
    // and grows to the longest record, never shrinking.
    EXPECT_EQ(results, std::vector<double>(expected.size(), 7));
    EXPECT_EQ(sizes, (std::vector<double>{4, 12, 12, 12, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17}));
}

// The shell-execute extension opens a folder with the first `xdg-open` on
// PATH, the folder its one argument; a program, another action or no path
// starts nothing and answers 0.
TEST_F(NativeExtensionsRun, ExecuteShellSimpleOpensAFolderAndStartsNothingElse) {
    const fs::path bin = RunDir() / "bin";
    const fs::path folder = RunDir() / "cartella";
    const fs::path record = RunDir() / "opened.txt";
    fs::create_directories(bin);
    fs::create_directories(folder);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '"
                                    << record.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    std::vector<double> refused;
    double opened = -1;
    Run(kEmptyProgram, 3, [&](int frames) {
        if (frames != 2) return;
        const RValue program = Rh_Text((bin / "xdg-open").string());
        refused.push_back(Rh_Number(CallScript(kxl_Script_execute_shell_simple, {program})));
        refused.push_back(Rh_Number(
            CallScript(kxl_Script_execute_shell_simple, {Rh_Text(folder.string()), Rh_Text("-x"), Rh_Text("edit")})));
        refused.push_back(Rh_Number(CallScript(kxl_Script_execute_shell_simple, {})));
        opened = Rh_Number(CallScript(kxl_Script_execute_shell_simple, {Rh_Text(folder.string())}));
    });
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(refused, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(opened, 1);
    // The opener runs on its own; a generous wait for its line.
    for (int i = 0; i < 600 && ReadText(record).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadText(record), "1\n" + folder.string() + "\n");
}

}  // namespace
