// One ORVENA program run without the editor (or, for the editor's own
// tests, the editor as a user meets it): the program is written as
// "code.txt" into the save area, the application starts as always (the
// start-up room, then the editor room), goes on to the run room as the
// editor's run button does, and stops after a number of frames. Every
// message box is written out and answered with its default button; the
// last presented frame can be kept as a PNG.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct ProgramRunOptions {
    std::string program;   // the text of "code.txt"
    int frames = 60;       // frames of the run room, from its first one
    // An editor run: no program is written and nothing leads to the run
    // room; the application runs as a user starts it, `frames` counting from
    // its first frame and `beforeFrame` called before every one, where a test
    // types, clicks and reads what the last frame showed.
    bool editor = false;
    std::string pngPath;   // where the last presented frame goes; empty: nowhere
    FILE* out = stdout;    // where the message lines go
    // Arguments for the runtime after the program name (a test names its game).
    std::vector<std::string> runnerArguments;
    // Called before each frame of the run, with the frames run so far (tests
    // press keys and look at the run's state here).
    std::function<void(int runFrames)> beforeFrame;
    // What the file pickers answer, in turn: a path is chosen, the empty
    // text cancels; once none is left a picker is cancelled.
    std::vector<std::string> fileChoices;
    // What the questions and text prompts answer, in turn: the button (1:
    // Sì or OK, 0: No or Annulla) and the typed text. Once none is left, a
    // question or prompt takes its default button with its default text.
    struct Answer {
        int button;
        std::string text;
    };
    std::vector<Answer> answers;
    // Where each frame's end is written, a line a frame: its number (every
    // frame the application runs, from the first) and the seconds since the
    // run began on the machine's monotonic clock. Null: nowhere.
    FILE* frameLog = nullptr;
};

struct ProgramRunResult {
    // 0 for a run that kept its room; 1 when an error box was shown, the run
    // went back to the Editor room through a message box, or the game did
    // not start.
    int exitCode = 0;
    std::vector<std::string> messages;
    std::vector<std::string> filePicks;  // the filter of each file picker shown
    std::string lastRoom;         // the room the run stopped in
    bool frameWritten = false;
};

// Writes "code.txt" into the save area in use (XDG_DATA_HOME) and runs.
ProgramRunResult Program_Run(const ProgramRunOptions& options);

// `orvena-run PROGRAM.txt [--frames N] [--png OUT.png] [--sound OUT.raw] [--max-size BYTES]
// [--frame-log FILE] [--walk reference|compiled] [--walk-stats]`: a fresh
// temporary save area, a headless run (its frames' ends written to FILE, for
// scripts that time a run frame by frame; the form that runs the statements,
// walk_form.h; with --walk-stats the line `walk: compiled N, text M` on the
// standard error as the run ends, g_stmtWalkCounts), the exit code of
// Program_Run or 2 on a usage error (an ORVENA_WALK that names no walk form
// among them) or a PROGRAM that is no regular file or is larger than
// --max-size (kProgramSizeLimit unless given).
int Program_RunMain(int argc, char** argv);
