// Crash handling. With dumps on ("-minidump", "-fullminidump" or
// "-headless") a fatal signal prints the script call stack, writes a crash
// report file, reports "Exception happened code=%08x address=%p" as a runtime
// error that is never raised, and ends the process with exit code 1.
//
// The report is a text file named by a new UUID with ".dmp": the signal, the
// fault address and the script call stack; a full dump adds the process's
// memory map and status. (A native memory dump of the process is not written.)
#pragma once

#include <string>

// Installs the handlers of fatal signals (segmentation fault, bus error,
// floating-point fault, illegal instruction, abort).
void Crash_InstallHandlers();

// "<folder>/<uuid>.dmp": the dump folder ("-minidumpdir", else the save
// folder) with any trailing "/" or "\" replaced by one "/".
std::string CrashDump_Path(const std::string& folder, const std::string& uuid);
// A new random (version 4) UUID in its 36-character text form.
std::string CrashDump_NewUuid();

// Writes the report for a signal and fault address; returns the path, or ""
// when the file could not be made. Messages go to standard output.
std::string CreateMiniDump(int signal, const void* address);
