// The profiler's life in a run: started by the run's start from the
// "-profiledump" option (file and seconds), its readable report rewritten
// every that many seconds and once at exit.
#pragma once

// Starts g_Profiler unless the game header asks for a quiet debugger. A bare
// file name is written into the save area; a path naming a folder is kept.
// Once per run: a restarted game keeps the profiler it has.
void Profiler_StartForRun();
// Rewrites the dump file with the totals so far.
void Profiler_DumpToFile();
// Writes the dump when the profiler runs in dump mode (the run's end, before shutdown).
void Profiler_DumpAtExit();
