// The host services built here (error reporting, time sources, the highscore
// table, dialogs) put in place for a run and taken down after it. The run
// cycle calls these at its start-up and shutdown.
#pragma once

// The host's wiring (a row of the composition root): the memory manager's
// failure report, the collector's questions about the run, the message pump
// of precise sleeps and long interpreter loops, the time-source and
// highscore-load module slots, and the time sources in the main loop (real
// time each tick, the frame's duration in the time-source pass).
void HostServices_Install();
// Early initialisation of a run: Error_Report raises through the runtime
// reporter and the highscore table takes its defaults.
void HostServices_EarlyInit();
// Crash handlers when dumps were asked for on the command line.
void HostServices_AfterCommandLine();
// Input start ("IO Init"): opens the recording or playback file when asked.
void HostServices_InitInput();
// Shutdown: the highscore table is saved when it changed, queued dialogs are
// dropped, every user time source is removed, the pending asynchronous
// requests are dropped without their events, every data structure is destroyed.
void HostServices_Shutdown();
// Before a restart: the error that ended the last game no longer blocks reports.
void HostServices_BeforeRestart();
