// Runner options that the command line sets and the rest of the host reads.
// Runner_ParseCommandLine (command_line.h) writes every one of them; flags
// not listed among its per-parse defaults keep their value across parses.
#pragma once

#include <cstdint>
#include <string>

extern std::string g_GameFilePath;      // the game data file ("-game", or data.win beside the program)
extern bool g_InAWindow;                // "-inawindow"
extern bool g_Headless;                 // "-headless"
extern bool g_SteamOption;              // "-steam"
extern bool g_SleepMarginGiven;         // "-sleepmargin" was given
extern bool g_VertexBufferMethodGiven;  // "-multivb" or "-novb" was given
extern bool g_ManualVSyncGiven;         // "-manualvsync" was given

// Reset to their defaults by every parse.
extern bool g_NewCodeExecution;       // cleared by "-oldexec"
extern uint32_t g_DebugOverlayFlags;  // "-debug", "-audiodebug"
extern uint32_t g_DebugOverlayWindowFlags;
extern bool g_ExtensionCallsEnabled;  // cleared by "-ext"
extern bool g_NoAudio;                // "-noaudio"

extern bool g_DebugOption;             // "-debug" took effect (the physics assertion handler is wanted)
extern bool g_TraceOption;             // "-trace"
extern bool g_ScriptTraceOption;       // "-vmtrace"
extern bool g_CrashDumps;              // "-minidump", "-fullminidump", "-headless"
extern bool g_FullCrashDumps;          // "-fullminidump" ("-headless" clears it)
extern std::string g_CrashDumpFolder;  // "-minidumpdir"
extern std::string g_ExitGamePath;     // "-exit": the game to return to
extern bool g_ExitGameGiven;
extern std::string g_DirOption;              // "-dir" (stored only)
extern std::string g_QVDebugPath;            // "-qvdebugpath" (stored only)
extern std::string g_RecordFile;             // "-record"; empty: no recording
extern std::string g_PlaybackFile;           // "-playback"; empty: no playback
extern bool g_SoftwareOption;                // "-software" (stored only)
extern bool g_IntelOption1, g_IntelOption2;  // "-intel" (stored only)
extern bool g_NetworkDebug;                  // "-networkdebug"
extern bool g_VanillaGFX;                    // "-vanillaGFX" (stored only)
extern std::string g_ProfileDumpFile;        // "-profiledump"
extern int32_t g_ProfileDumpFrames;
extern int32_t g_VertexBufferMethodCommandLine;  // 0 "-multivb", 1 "-novb"
extern bool g_CompressTextures;                  // "-compresstextures" (stored only)
extern bool g_ManualVSync;                       // "-manualvsync"
extern bool g_NoDirectInput;                     // "-nodirectinput"
extern bool g_RunTestOption;                     // "-runTest" (stored only)
extern bool g_WallpaperMode;                     // "-wallpaper"
extern int32_t g_MonitorMode;                    // "-monitor": 0 main, 1 a numbered monitor, 2 span
extern int32_t g_MonitorNumber;

// The overlay bits that "-debug" and "-audiodebug" set.
constexpr uint32_t DEBUG_OVERLAY_ON = 0x40000002;
constexpr uint32_t DEBUG_OVERLAY_AUDIO = 0x40000010;
