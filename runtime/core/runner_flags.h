// The runner's options from the command line, in one record that every area
// reads. Runner_ParseCommandLine writes it; fields not among its per-parse
// defaults keep their value across parses. A test starts from the defaults
// with one assignment: g_RunnerFlags = {}.
#pragma once

#include <cstdint>
#include <string>

struct RunnerFlags {
    std::string gameFilePath;              // the game data file ("-game", or data.win beside the program)
    bool inAWindow = false;                // "-inawindow"
    bool headless = false;                 // "-headless"
    bool steamOption = false;              // "-steam"
    bool sleepMarginGiven = false;         // "-sleepmargin" was given
    bool vertexBufferMethodGiven = false;  // "-multivb" or "-novb" was given
    bool manualVSyncGiven = false;         // "-manualvsync" was given

    // Reset to their defaults by every parse.
    bool newCodeExecution = true;    // cleared by "-oldexec"
    uint32_t debugOverlayFlags = 0;  // "-debug", "-audiodebug"
    uint32_t debugOverlayWindowFlags = 0;
    float debugOverlayScale = 1.0f;  // show_debug_overlay's zoom, 0.5 to 4
    float debugOverlayAlpha = 0.8f;  // its windows' background opacity
    bool extensionCallsEnabled = true;  // cleared by "-ext"
    bool noAudio = false;               // "-noaudio"

    bool debugOption = false;        // "-debug" took effect (the physics assertion handler is wanted)
    bool traceOption = false;        // "-trace"
    bool scriptTraceOption = false;  // "-vmtrace"
    bool crashDumps = false;         // "-minidump", "-fullminidump", "-headless"
    bool fullCrashDumps = false;     // "-fullminidump" ("-headless" clears it)
    std::string crashDumpFolder;     // "-minidumpdir"
    std::string exitGamePath;        // "-exit": the game to return to
    bool exitGameGiven = false;
    std::string dirOption;                            // "-dir" (stored only)
    std::string qvDebugPath;                          // "-qvdebugpath" (stored only)
    std::string recordFile;                           // "-record"; empty: no recording
    std::string playbackFile;                         // "-playback"; empty: no playback
    bool softwareOption = false;                      // "-software" (stored only)
    bool intelOption1 = false, intelOption2 = false;  // "-intel" (stored only)
    bool networkDebug = false;                        // "-networkdebug"
    bool vanillaGFX = false;                          // "-vanillaGFX" (stored only)
    std::string profileDumpFile;                      // "-profiledump"
    int32_t profileDumpSeconds = 0;                   // between rewrites of the dump file
    int32_t vertexBufferMethodCommandLine = 0;  // 0 "-multivb", 1 "-novb"
    bool compressTextures = false;              // "-compresstextures" (stored only)
    bool manualVSync = false;                   // "-manualvsync"
    bool noDirectInput = false;                 // "-nodirectinput"
    bool runTestOption = false;                 // "-runTest" (stored only)
    bool wallpaperMode = false;                 // "-wallpaper"
    int32_t monitorMode = 0;                    // "-monitor": 0 main, 1 a numbered monitor, 2 span
    int32_t monitorNumber = 0;
};

extern RunnerFlags g_RunnerFlags;

// The overlay bits that "-debug" and "-audiodebug" set.
constexpr uint32_t DEBUG_OVERLAY_ON = 0x40000002;
constexpr uint32_t DEBUG_OVERLAY_AUDIO = 0x40000010;
