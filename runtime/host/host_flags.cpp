#include "runtime/host/host_flags.h"

std::string g_GameFilePath;
bool g_InAWindow = false;
bool g_Headless = false;
bool g_SteamOption = false;
bool g_SleepMarginGiven = false;
bool g_VertexBufferMethodGiven = false;
bool g_ManualVSyncGiven = false;
