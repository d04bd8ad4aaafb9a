// Runner options that the command line sets and the game data loading reads.
//
// Interim home: the command-line parser comes with its own step and will set
// these; until then they keep their defaults unless a caller sets them.
#pragma once

#include <string>

extern std::string g_GameFilePath;      // the game data file ("-game", or data.win beside the program)
extern bool g_InAWindow;                // "-inawindow"
extern bool g_Headless;                 // "-headless"
extern bool g_SteamOption;              // "-steam"
extern bool g_SleepMarginGiven;         // "-sleepmargin" was given
extern bool g_VertexBufferMethodGiven;  // "-multivb" or "-novb" was given
extern bool g_ManualVSyncGiven;         // "-manualvsync" was given
