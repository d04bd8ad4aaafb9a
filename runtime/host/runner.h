// The process entry and the run cycle: tidy the program folder once, then run
// cycles (find the game file, parse the command line, initialise, start the
// game, drive the main loop until it stops, shut down) until one ends without
// a restart. A restart happens only when a game started with "-exit" ends: the
// next cycle plays the game named there. Everything here runs on the main thread.
#pragma once

#include <string>
#include <vector>

// The entry: arguments as the process received them (argv[0] is the
// program). Returns the exit code.
int Runner_Main(int argc, char** argv);

// Drains the window's messages; nothing on any thread but the main thread. A
// quit message clears the running flag.
void Win32_ProcessMessages();
// Asks the message queue to quit (seen by the next drain).
void Win32_PostQuit();
bool Runner_IsMainThread();

// A program whose process ends when its run ends says so before the entry.
// The run's end then completes only what outlives the process (the game's
// files, sockets, high scores, a sound file, the temporary folder), and the
// entry returns with the runtime still up: the caller writes what it has
// left to write and ends the process with Runner_ExitProcess, whose exit
// takes the memory, the device and the threads away. A run that returns to
// another game ("-exit") is shut down whole, as is a process that ends from
// inside a run.
void Runner_SetProcessEndsWithRun(bool ends);
// Flushes the standard streams and ends the process at once, running no
// static destructor and joining no thread.
[[noreturn]] void Runner_ExitProcess(int code);

bool Runner_EarlyInit();
// The steps of early initialisation and start-up of the current run cycle, in
// the order they ran (each step records itself as it begins).
void Runner_RecordStep(const char* step);
const std::vector<std::string>& Runner_StartUpSteps();
void Runner_StartUp();
void Runner_Shutdown();
void Runner_BuildRestartArguments();
void Runner_ResetGlobals();
// Leaving a run from inside it (an exit, a game change): its game is
// discarded without its end events, then the run is shut down as its normal
// end shuts it down and its globals reset. Once per run, on the main thread
// only; nothing when no run is up.
void Runner_EndRunFromInside();
// Host_Exit's handler while the program runs: stops and joins every thread
// of the runtime (audio device, streams, sync groups, group loaders, video,
// HTTP workers, collector, job workers), shuts a run that is up down as its
// normal end does, and removes the temporary folder.
void Runner_StopThreadsBeforeExit(int code);

// Moves every plain file of the folder whose name holds "@" into the nested
// folders the name spells ("a@b@c" ends up as "a/b/c"), creating them. Hidden
// and read-only files and folders stay. A name that would lead outside the
// folder (an empty part, "." or "..") is left alone, and so is a file whose
// place is already taken: nothing is ever replaced. The entry tidies the
// program's folder (where the executable lies).
void Runner_TidyFolder(const std::string& folder);

// The process exit code: 0 at entry, 1 when the game cannot be loaded, else
// what game_end or the unhandled-exception handler set.
extern int g_ExitCode;
extern bool g_QuitRequested;
// The command line of the next cycle: the process's arguments as they came
// (argv[0] first), or, after a restart, the one text the restart built.
extern std::vector<std::string> g_CommandArguments;
extern std::string g_CommandLine;
extern bool g_RestartRequested;
