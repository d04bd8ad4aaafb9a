// Crash handling. With dumps on ("-minidump", "-fullminidump" or
// "-headless") a fatal signal prints the script call stack, writes a crash
// report file, prints "Exception happened code=%08x address=%p" as the runner
// reports an error, and ends the process with exit code 1.
//
// The report is a text file named by a new UUID with ".dmp": the signal, the
// fault address, the script call stack and the native call stack; a full dump
// adds the process's memory map and status. (A native memory dump of the
// process is not written.)
//
// A crash can happen anywhere, inside the allocator or with any lock held, so
// the handler does only async-signal-safe work: the report's folder is made
// and its path, UUID and buffers are ready before any crash
// (Crash_PrepareReport), and the handler itself only reads memory, formats
// numbers by hand into static buffers and calls open, read, write, close and
// the pre-warmed backtrace functions. Reports go to the "-minidumpdir"
// folder, else the game's save folder; while neither is known, no report file
// is written (never one in the folder the program was started from).
#pragma once

#include <string>

// Installs the handlers of fatal signals (segmentation fault, bus error,
// floating-point fault, illegal instruction, abort), in every run: with dumps
// on they prepare and write the report; without, they only take the run's
// temporary folder away and let the signal end the process as it would.
void Crash_InstallHandlers();
// Makes the report folder (with its parents) and the report's path from what
// is known now; called again once the game's header names the save folder.
void Crash_PrepareReport();
// The path the next report will be written to; empty while no folder is known.
const char* Crash_ReportPath();

// "<folder>/<uuid>.dmp": the dump folder with any trailing "/" or "\"
// replaced by one "/"; empty for an empty folder.
std::string CrashDump_Path(const std::string& folder, const std::string& uuid);
// A new random (version 4) UUID in its 36-character text form.
std::string CrashDump_NewUuid();

// Writes the report for a signal and fault address into the prepared path;
// returns that path, or null when no file could be written. Messages go to
// standard output. Safe to call from a signal handler.
const char* CreateMiniDump(int signal, const void* address);
