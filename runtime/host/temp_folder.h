// The run's temporary folder (temp_directory): a new folder that only this
// user may enter (0700), made under $TMPDIR (else /tmp) when a run starts and
// removed with everything in it when the run ends or the process exits.
#pragma once

#include <string>

// A new folder of this process under $TMPDIR (else /tmp), only this user's
// (0700), named "<prefix>-<process id>-<random>"; empty when none can be
// made. The first call of a process first removes this user's folders of
// that naming whose process is gone.
std::string TempDirectory_MakeOwn(const char* prefix);
// Makes the folder; when none can be made the system's temporary folder
// itself stands in, and nothing is removed at the end.
void Win32_InitTempDirectory();
// The folder with a trailing "/"; empty before the first run.
const std::string& Win32_GetTempDirectory();
// Removes the folder this process made and forgets it (links inside are
// removed, never followed). Safe to call more than once.
void TempDirectory_Remove();
// The same from a fatal signal's handler, with async-signal-safe calls only:
// the files in the folder and in its folders (eight levels deep) go, then the
// folder when that left it empty; the folder given to
// TempDirectory_RemoveOnCrash goes the same way.
void TempDirectory_RemoveFromSignal();
// One more folder a fatal signal takes away: a program's own scratch folder
// that outlives the runs (empty for none). A process that ends from inside a
// run (an error box answered) takes it away too.
void TempDirectory_RemoveOnCrash(const std::string& folder);
// The run's folder and the one above, when the process ends from inside a run
// and the code that made the second will not get to remove it.
void TempDirectory_RemoveBeforeExit();
