#include "runtime/host/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/gc.h"
#include "runtime/host/host_flags.h"
#include "runtime/host/options.h"
#include "runtime/script/console.h"

namespace {

std::string g_token;
std::vector<std::string> g_parameters;

// Leading digits as C's decimal conversion reads them; 0 when none. Values
// outside 32 bits are clamped.
int32_t Decimal(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

bool IsBreak(char c) {
    return static_cast<unsigned char>(c) < '!';
}

bool HeadlessQuery() {
    return g_Headless;
}

using Action = void (*)(const std::string& argument, const std::string& second);

struct OptionRow {
    const char* name;
    int arguments;  // tokens read after the option
    Action apply;
};

// Matched in this order, whole token, case-sensitive.
const OptionRow kOptions[] = {
    {"-debug", 0,
     [](const std::string&, const std::string&) {
         // Only before a game file is known (data.win beside the program or an earlier -game).
         if (!g_GameFilePath.empty()) return;
         g_DebugOverlayFlags = DEBUG_OVERLAY_ON;
         g_DebugOverlayWindowFlags = DEBUG_OVERLAY_ON;
         g_DebugOption = true;
     }},
    {"-trace", 0, [](const std::string&, const std::string&) { g_TraceOption = true; }},
    {"-vmtrace", 0, [](const std::string&, const std::string&) { g_ScriptTraceOption = true; }},
    {"-ext", 0, [](const std::string&, const std::string&) { g_ExtensionCallsEnabled = false; }},
    {"-noerrors", 0, [](const std::string&, const std::string&) { g_Options.showErrors = false; }},
    {"-oldexec", 0, [](const std::string&, const std::string&) { g_NewCodeExecution = false; }},
    {"-noaudio", 0, [](const std::string&, const std::string&) { g_NoAudio = true; }},
    {"-inawindow", 0, [](const std::string&, const std::string&) { g_InAWindow = true; }},
    {"-minidump", 0, [](const std::string&, const std::string&) { g_CrashDumps = true; }},
    {"-fullminidump", 0,
     [](const std::string&, const std::string&) {
         g_CrashDumps = true;
         g_FullCrashDumps = true;
     }},
    {"-outputdebugstring", 0, [](const std::string&, const std::string&) { g_OutputDebugString = true; }},
    {"-minidumpdir", 1, [](const std::string& folder, const std::string&) { g_CrashDumpFolder = folder; }},
    {"-game", 1, [](const std::string& file, const std::string&) { g_GameFilePath = file; }},
    {"-exit", 1,
     [](const std::string& game, const std::string&) {
         g_ExitGamePath = game;
         g_ExitGameGiven = true;
     }},
    {"-dir", 1, [](const std::string& folder, const std::string&) { g_DirOption = folder; }},
    {"-qvdebugpath", 1, [](const std::string& path, const std::string&) { g_QVDebugPath = path; }},
    {"-record", 1, [](const std::string& file, const std::string&) { g_RecordFile = file; }},
    {"-steam", 0, [](const std::string&, const std::string&) { g_SteamOption = true; }},
    {"-software", 0, [](const std::string&, const std::string&) { g_SoftwareOption = true; }},
    {"-intel", 0,
     [](const std::string&, const std::string&) {
         g_IntelOption1 = true;
         g_IntelOption2 = true;
     }},
    // The overlay bits are or-ed in: a plain sum with "-debug"'s would carry
    // into the sign bit.
    {"-audiodebug", 0,
     [](const std::string&, const std::string&) { g_DebugOverlayFlags |= DEBUG_OVERLAY_AUDIO; }},
    {"-networkdebug", 0, [](const std::string&, const std::string&) { g_NetworkDebug = true; }},
    {"-vanillaGFX", 0, [](const std::string&, const std::string&) { g_VanillaGFX = true; }},
    {"-playback", 1, [](const std::string& file, const std::string&) { g_PlaybackFile = file; }},
    {"-output", 1,
     [](const std::string& file, const std::string&) { Console_SetRunnerOutputFile(file.c_str()); }},
    {"-debugoutput", 1,
     [](const std::string& file, const std::string&) { Console_SetDebugOutputFile(file.c_str()); }},
    {"-headless", 0,
     [](const std::string&, const std::string&) {
         g_Headless = true;
         g_CrashDumps = true;
         g_FullCrashDumps = false;
         GC_Enable(false);
         g_GCServices.isHeadless = HeadlessQuery;
     }},
    {"-profiledump", 2,
     [](const std::string& file, const std::string& frames) {
         g_ProfileDumpFile = file;
         g_ProfileDumpFrames = Decimal(frames);
     }},
    {"-sleepmargin", 1,
     [](const std::string& ms, const std::string&) {
         g_SleepMarginCommandLine = Decimal(ms);
         g_SleepMarginGiven = true;
     }},
    {"-multivb", 0,
     [](const std::string&, const std::string&) {
         g_VertexBufferMethodCommandLine = 0;
         g_VertexBufferMethodGiven = true;
     }},
    {"-novb", 0,
     [](const std::string&, const std::string&) {
         g_VertexBufferMethodCommandLine = 1;
         g_VertexBufferMethodGiven = true;
     }},
    {"-compresstextures", 0, [](const std::string&, const std::string&) { g_CompressTextures = true; }},
    {"-manualvsync", 0,
     [](const std::string&, const std::string&) {
         g_ManualVSync = true;
         g_ManualVSyncGiven = true;
     }},
    {"-nodirectinput", 0, [](const std::string&, const std::string&) { g_NoDirectInput = true; }},
    {"-runTest", 0, [](const std::string&, const std::string&) { g_RunTestOption = true; }},
    {"-wallpaper", 0, [](const std::string&, const std::string&) { g_WallpaperMode = true; }},
    {"-monitor", 1,
     [](const std::string& which, const std::string&) {
         if (which == "span") {
             g_MonitorMode = 2;
         } else if (which == "main") {
             g_MonitorMode = 0;
         } else {
             g_MonitorMode = 1;
             g_MonitorNumber = Decimal(which);
         }
     }},
};

void ResetDefaults() {
    g_NewCodeExecution = true;
    g_DebugOverlayFlags = 0;
    g_DebugOverlayWindowFlags = 0;
    g_ExtensionCallsEnabled = true;
    g_RecordFile.clear();
    g_PlaybackFile.clear();
    g_NoAudio = false;
    g_InAWindow = false;
}

}  // namespace

namespace {

// One token of text from position into token (empty for one past the
// length limit); the offset after it.
size_t ScanToken(size_t position, const char* text, std::string& token) {
    token.clear();
    size_t at = position;
    while (text[at] && IsBreak(text[at])) ++at;
    if (!text[at]) return at;
    bool quoted = false;
    bool tooLong = false;
    for (; text[at] && (quoted || !IsBreak(text[at])); ++at) {
        if (text[at] == '"') {
            quoted = !quoted;
            continue;
        }
        if (token.size() == COMMAND_TOKEN_MAX) tooLong = true;
        if (!tooLong) token.push_back(text[at]);
    }
    if (tooLong) token.clear();
    return at;
}

}  // namespace

size_t Runner_NextToken(size_t position, const char* text) {
    size_t at = ScanToken(position, text, g_token);
    if (!g_token.empty() && int(g_parameters.size()) < COMMAND_PARAMETER_MAX) g_parameters.push_back(g_token);
    return at;
}

std::vector<std::string> Runner_SplitCommandLine(const char* text) {
    std::vector<std::string> tokens;
    if (!text) return tokens;
    std::string token;
    for (size_t at = 0; text[at];) {
        at = ScanToken(at, text, token);
        if (!token.empty()) tokens.push_back(token);
    }
    return tokens;
}

const char* Runner_Token() {
    return g_token.c_str();
}

namespace {

// Matches each token that next() gives against the options; an option reads
// its values from the tokens after it.
template <class NextToken>
void ParseTokens(NextToken next) {
    while (next()) {
        const OptionRow* option = nullptr;
        for (const OptionRow& row : kOptions) {
            if (g_token == row.name) {
                option = &row;
                break;
            }
        }
        if (!option) continue;
        std::string values[2];
        for (int i = 0; i < option->arguments; ++i) {
            if (!next()) g_token.clear();
            values[i] = g_token;
        }
        option->apply(values[0], values[1]);
    }
}

}  // namespace

void Runner_ParseCommandLine(const char* text) {
    Console_InstallSinks();
    ResetDefaults();
    if (!text || !text[0]) return;
    g_parameters.clear();
    size_t at = 0;
    ParseTokens([&] {
        if (!text[at]) return false;
        at = Runner_NextToken(at, text);
        return true;
    });
}

void Runner_ParseArguments(const std::vector<std::string>& arguments) {
    Console_InstallSinks();
    ResetDefaults();
    if (arguments.empty()) return;
    g_parameters.clear();
    size_t at = 0;
    ParseTokens([&] {
        if (at == arguments.size()) return false;
        const std::string& argument = arguments[at++];
        // As on a one-string command line: an overlong token is taken as empty.
        g_token = argument.size() > COMMAND_TOKEN_MAX ? std::string() : argument;
        if (!g_token.empty() && int(g_parameters.size()) < COMMAND_PARAMETER_MAX) g_parameters.push_back(g_token);
        return true;
    });
}

int Runner_ParameterCount() {
    return int(g_parameters.size());
}

const char* Runner_ParameterString(int i) {
    if (i < 0 || i >= int(g_parameters.size())) return nullptr;
    return g_parameters[size_t(i)].c_str();
}

void Runner_ClearParameters() {
    g_parameters.clear();
}
