#include "app/program/run_driver.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/interpreter/walk_form.h"
#include "app/program/program_file.h"
#include "app/runhost/runhost.h"
#include "platform/gpu.h"
#include "runtime/core/value.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/runner.h"
#include "runtime/host/temp_folder.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"
#include "runtime/script/script.h"
#include "runtime/world/run_state.h"

namespace fs = std::filesystem;

namespace {

// The folder of the save area under the data home: the game data's name.
const char* const kGameName = "ORVENA";
// A run that never reaches the run room still ends.
constexpr int kFramesToReachTheRunRoom = 300;

// Writes each box's text out and answers it with its default button.
class PrintedDialogs final : public DialogHost {
public:
    PrintedDialogs(FILE* out, ProgramRunResult& result, const std::vector<std::string>& fileChoices,
                   const std::vector<ProgramRunOptions::Answer>& answers)
        : m_out(out),
          m_result(result),
          m_fileChoices(fileChoices),
          m_answers(answers),
          m_previous(Dialog_SetHost(this)) {}
    ~PrintedDialogs() override { Dialog_SetHost(m_previous); }

    void Begin(const DialogRequest& request) override {
        if (request.kind == DialogKind::OpenFile || request.kind == DialogKind::SaveFile) {
            m_result.filePicks.push_back(request.filter);
            const std::string path = m_nextChoice < m_fileChoices.size() ? m_fileChoices[m_nextChoice++] : std::string();
            m_answer = {};
            m_answer.button = path.empty() ? 0 : 1;
            m_answer.text = path;
            return;
        }
        m_result.messages.push_back(request.text);
        std::istringstream lines(request.text);
        std::string line;
        while (std::getline(lines, line)) std::fprintf(m_out, "MESSAGE: %s\n", line.c_str());
        if (request.text.empty()) std::fprintf(m_out, "MESSAGE: \n");
        std::fflush(m_out);
        // The program's own errors are its Italian boxes; the runtime's own
        // error dialog counts as well.
        if (request.kind == DialogKind::Error || request.text.rfind("Errore", 0) == 0) m_result.exitCode = 1;
        m_answer = {};
        m_answer.button = 1;
        m_answer.text = request.defaultText;
        const bool asks = request.kind == DialogKind::Question || request.kind == DialogKind::Input;
        if (asks && m_nextAnswer < m_answers.size()) {
            m_answer.button = m_answers[m_nextAnswer].button;
            m_answer.text = m_answers[m_nextAnswer++].text;
        }
    }
    bool Poll(DialogAnswer* answer) override {
        *answer = m_answer;
        return true;
    }
    void Cancel() override {}

private:
    FILE* m_out;
    ProgramRunResult& m_result;
    const std::vector<std::string>& m_fileChoices;
    size_t m_nextChoice = 0;
    const std::vector<ProgramRunOptions::Answer>& m_answers;
    size_t m_nextAnswer = 0;
    DialogHost* m_previous;
    DialogAnswer m_answer;
};

struct Drive {
    const ProgramRunOptions* options;
    ProgramRunResult* result;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    int framesRun = 0;      // every frame, the log's count
    int framesBefore = 0;   // frames before the run room was entered
    int runFrames = 0;      // frames since
    bool asked = false;     // the change to the run room was requested
    bool entered = false;
    bool reachedRunRoom = false;
    // Every road by which a run fails goes back to the Editor room (or to
    // the Intro room, which passes on to it) with a message box, shown in
    // the frame that leaves the run room or, for a persistent notice, a few
    // frames later. Counted so, a failure needs no knowledge of its text.
    bool leftForEditor = false;
    size_t boxesBeforeLeaving = 0;
};

bool IsEditorRoad(int room) { return room == kRoomEditor || room == kRoomIntro; }

// A frame has ended: its line in the frame log.
void LogFrame(Drive& drive) {
    ++drive.framesRun;
    FILE* log = drive.options->frameLog;
    if (!log) return;
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - drive.began;
    std::fprintf(log, "%d %.3f\n", drive.framesRun, since.count());
    std::fflush(log);
}

// After a frame of the run: has the run just left (or asked to leave) its
// room for the Editor?
void NoteLeaving(Drive& drive, size_t boxesBeforeFrame) {
    if (!drive.asked || drive.leftForEditor) return;
    if (g_CurrentRoomIndex == kRoomMain) drive.reachedRunRoom = true;
    const bool leaving = IsEditorRoad(g_NewRoom) || (drive.reachedRunRoom && IsEditorRoad(g_CurrentRoomIndex));
    if (!leaving) return;
    drive.leftForEditor = true;
    drive.boxesBeforeLeaving = boxesBeforeFrame;
}

void KeepLastFrame(Drive& drive) {
    if (drive.options->pngPath.empty()) return;
    RValue w, h;
    int32_t id = FUNCTION_ID_NONE;
    if (Code_Function_Find("window_get_width", &id)) Builtin_Call(id, w, nullptr, nullptr, 0, nullptr);
    if (Code_Function_Find("window_get_height", &id)) Builtin_Call(id, h, nullptr, nullptr, 0, nullptr);
    const int32_t width = int32_t(double(w)), height = int32_t(double(h));
    if (width <= 0 || height <= 0) return;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    if (!PlatGpu_ReadWindowPixels(0, 0, width, height, pixels.data())) return;
    drive.result->frameWritten = Image_WritePNG(drive.options->pngPath.c_str(), pixels.data(), width, height);
}

// The editor run: every frame counts and the test drives what happens.
void EditorFrame(void* context) {
    Drive& drive = *static_cast<Drive*>(context);
    if (drive.runFrames >= drive.options->frames) {
        KeepLastFrame(drive);
        const char* name = Room_GetName(g_CurrentRoomIndex);
        drive.result->lastRoom = name ? name : "";
        g_NewRoom = ROOM_CHANGE_END_GAME;
        return;
    }
    drive.entered = true;
    if (drive.options->beforeFrame) drive.options->beforeFrame(drive.runFrames);
    Run_SetFrameFunction(nullptr, nullptr);
    Run_Frame();
    Run_SetFrameFunction(EditorFrame, context);
    LogFrame(drive);
    ++drive.runFrames;
    const char* name = Room_GetName(g_CurrentRoomIndex);
    drive.result->lastRoom = name ? name : "";
}

void RunFrame(void* context) {
    Drive& drive = *static_cast<Drive*>(context);
    if (drive.entered && drive.runFrames >= drive.options->frames) {
        // The frame presented last is the run's last one.
        KeepLastFrame(drive);
        const char* name = Room_GetName(g_CurrentRoomIndex);
        drive.result->lastRoom = name ? name : "";
        g_NewRoom = ROOM_CHANGE_END_GAME;
        return;
    }
    if (g_CurrentRoomIndex == kRoomMain) drive.entered = true;
    if (drive.entered && drive.options->beforeFrame) drive.options->beforeFrame(drive.runFrames);
    // The editor's run button, pressed before the editor's first frame: the
    // editor room is entered (its instances made, the settings they read and
    // the globals they set are the run's), and the frame that leaves it
    // draws nothing, as the frame in which the run button's alarm fires.
    if (!drive.asked && g_CurrentRoomIndex == kRoomEditor && g_NewRoom == ROOM_CHANGE_NONE) {
        g_NewRoom = kRoomMain;
        drive.asked = true;
    }
    Run_SetFrameFunction(nullptr, nullptr);
    const size_t boxes = drive.result->messages.size();
    Run_Frame();
    Run_SetFrameFunction(RunFrame, context);
    LogFrame(drive);
    NoteLeaving(drive, boxes);
    if (drive.entered) {
        ++drive.runFrames;
        // The last frame is presented as its tick ends and the run ends with
        // it, without waiting out one more frame. A frame kept as a picture
        // is read back in the next tick, once it has been presented; a frame
        // that leaves the room goes on to show where it went.
        if (drive.runFrames >= drive.options->frames && drive.options->pngPath.empty() &&
            g_NewRoom == ROOM_CHANGE_NONE) {
            const char* name = Room_GetName(g_CurrentRoomIndex);
            drive.result->lastRoom = name ? name : "";
            g_NewRoom = ROOM_CHANGE_END_GAME;
        }
        return;
    }
    if (++drive.framesBefore > kFramesToReachTheRunRoom) g_NewRoom = ROOM_CHANGE_END_GAME;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: orvena-run PROGRAM.txt [--frames N] [--png OUT.png] [--sound OUT.raw] [--max-size BYTES] "
                 "[--frame-log FILE] [--walk reference|compiled] [--walk-stats]\n");
    return 2;
}

}  // namespace

ProgramRunResult Program_Run(const ProgramRunOptions& options) {
    ProgramRunResult result;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home && !options.editor) {
        fs::path area = fs::path(home) / kGameName;
        std::error_code failed;
        fs::create_directories(area, failed);
        std::ofstream(area / "code.txt", std::ios::binary) << options.program;
    }
    PrintedDialogs dialogs(options.out, result, options.fileChoices, options.answers);
    Drive drive{&options, &result};
    Run_SetFrameFunction(options.editor ? EditorFrame : RunFrame, &drive);
    std::vector<std::string> arguments{"orvena-run"};
    arguments.insert(arguments.end(), options.runnerArguments.begin(), options.runnerArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    const int code = Runner_Main(int(argv.size()), argv.data());
    Run_SetFrameFunction(nullptr, nullptr);
    if (code != 0 || !drive.entered) result.exitCode = 1;
    if (!options.editor && drive.leftForEditor && result.messages.size() > drive.boxesBeforeLeaving) result.exitCode = 1;
    return result;
}

int Program_RunMain(int argc, char** argv) {
    ProgramRunOptions options;
    std::string programPath, soundPath, frameLogPath;
    uint64_t sizeLimit = kProgramSizeLimit;
    bool walkStats = false;
    // A walk form the environment names wrongly is refused as the option's is.
    if (Stmt_RefusedWalkForm()) return Usage();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end || frames < 1 || frames > 1000000) return Usage();
            options.frames = int(frames);
        } else if (argument == "--png" && i + 1 < argc) {
            options.pngPath = fs::absolute(argv[++i]).string();
        } else if (argument == "--sound" && i + 1 < argc) {
            soundPath = fs::absolute(argv[++i]).string();
        } else if (argument == "--frame-log" && i + 1 < argc) {
            frameLogPath = fs::absolute(argv[++i]).string();
        } else if (argument == "--max-size" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long long bytes = std::strtoull(argv[++i], &end, 10);
            if (!end || *end || argv[i][0] == '-') return Usage();
            sizeLimit = bytes;
        } else if (argument == "--walk" && i + 1 < argc) {
            StmtWalkForm form;
            if (!Stmt_ParseWalkForm(argv[++i], &form)) return Usage();
            Stmt_SetWalkForm(form);
        } else if (argument == "--walk-stats") {
            walkStats = true;
        } else if (programPath.empty() && argument.rfind("--", 0) != 0) {
            programPath = argument;
        } else {
            return Usage();
        }
    }
    if (programPath.empty()) return Usage();
    std::string problem;
    if (!Program_ReadFile(programPath, sizeLimit, &options.program, &problem)) {
        std::fprintf(stderr, "orvena-run: %s\n", problem.c_str());
        return 2;
    }

    // No visible window and no sound device: the mixed output is dropped, or
    // with --sound written to the file as it is played (SDL's disk output:
    // the mixer's frames as they leave it, 32-bit float, at the pace of real
    // time).
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", soundPath.empty() ? "dummy" : "disk", 1);
    if (!soundPath.empty()) setenv("SDL_DISKAUDIOFILE", soundPath.c_str(), 1);
    std::error_code failed;
    const std::string pattern = TempDirectory_MakeOwn("orvena-run");
    if (pattern.empty()) {
        std::fprintf(stderr, "orvena-run: cannot make a save area\n");
        return 1;
    }
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    // The standard output carries the message and room lines alone, each a
    // whole line: whatever else writes to it (the runtime's log, whose lines
    // may lack their end, a device thread, a library) reaches the standard
    // error instead.
    std::fflush(stdout);
    const int lines = dup(STDOUT_FILENO);
    FILE* const out = lines >= 0 ? fdopen(lines, "w") : nullptr;
    if (out) dup2(STDERR_FILENO, STDOUT_FILENO);
    options.out = out ? out : stdout;
    FILE* const previousOut = Console_SetStandardOutput(stderr);
    // A run that crashes takes its save area away with the run's own temporary folder.
    TempDirectory_RemoveOnCrash(pattern);
    if (!frameLogPath.empty() && !(options.frameLog = std::fopen(frameLogPath.c_str(), "w")))
        std::fprintf(stderr, "orvena-run: cannot write the frame log %s\n", frameLogPath.c_str());
    ProgramRunResult result = Program_Run(options);
    if (options.frameLog) std::fclose(options.frameLog);
    Console_SetStandardOutput(previousOut);
    if (walkStats)
        std::fprintf(stderr, "walk: compiled %llu, text %llu\n", static_cast<unsigned long long>(g_stmtWalkCounts.compiled),
                     static_cast<unsigned long long>(g_stmtWalkCounts.text));
    std::fprintf(options.out, "ROOM: %s\n", result.lastRoom.c_str());
    std::fflush(options.out);
    TempDirectory_RemoveOnCrash("");
    fs::remove_all(pattern, failed);
    if (!options.pngPath.empty() && !result.frameWritten) {
        std::fprintf(stderr, "orvena-run: cannot write the frame to %s\n", options.pngPath.c_str());
        return 1;
    }
    return result.exitCode;
}
