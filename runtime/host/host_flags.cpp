/*
 * Holds the command-line options as plain globals whose values here stand until a parse writes
 * them; a separate Given flag marks some options whose value alone cannot show that they were
 * named.
 */
#include "runtime/host/host_flags.h"

std::string g_GameFilePath;
bool g_InAWindow = false;
bool g_Headless = false;
bool g_SteamOption = false;
bool g_SleepMarginGiven = false;
bool g_VertexBufferMethodGiven = false;
bool g_ManualVSyncGiven = false;

bool g_NewCodeExecution = true;
uint32_t g_DebugOverlayFlags = 0;
uint32_t g_DebugOverlayWindowFlags = 0;
bool g_ExtensionCallsEnabled = true;
bool g_NoAudio = false;

bool g_DebugOption = false;
bool g_TraceOption = false;
bool g_ScriptTraceOption = false;
bool g_CrashDumps = false;
bool g_FullCrashDumps = false;
std::string g_CrashDumpFolder;
std::string g_ExitGamePath;
bool g_ExitGameGiven = false;
std::string g_DirOption;
std::string g_QVDebugPath;
std::string g_RecordFile;
std::string g_PlaybackFile;
bool g_SoftwareOption = false;
bool g_IntelOption1 = false, g_IntelOption2 = false;
bool g_NetworkDebug = false;
bool g_VanillaGFX = false;
std::string g_ProfileDumpFile;
int32_t g_ProfileDumpFrames = 0;
// 0 is also what "-multivb" stores, so only g_VertexBufferMethodGiven tells that option from no
// option at all.
int32_t g_VertexBufferMethodCommandLine = 0;
bool g_CompressTextures = false;
bool g_ManualVSync = false;
bool g_NoDirectInput = false;
bool g_RunTestOption = false;
bool g_WallpaperMode = false;
int32_t g_MonitorMode = 0;
int32_t g_MonitorNumber = 0;
