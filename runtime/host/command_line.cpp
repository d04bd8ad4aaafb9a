/*
 * Turns a command line, given as one string or as separate arguments, into runner settings. Both
 * parse functions install the console sinks, reset a set of defaults and hand a token source to
 * the shared matching loop, which looks each token up in a table of options and runs the action of
 * the row found. Tokens pass through one shared buffer, and the non-empty ones also go into a
 * capped list that stays readable after the parse. Both are plain globals without locking, and
 * options apply in the order they are given, so a later one can override an earlier one.
 */
#include "runtime/host/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/gc.h"
#include "runtime/core/runner_flags.h"
#include "runtime/host/options.h"
#include "runtime/script/console.h"

namespace {

// Overwritten by each token read, so a value that must outlive the next read has to be copied out
// first, as the matching loop does.
std::string g_token;
// Holds options and their values alike, because a token is added when it is read, before it is
// matched.
std::vector<std::string> g_parameters;

// Leading digits as C's decimal conversion reads them; 0 when none. Values
// outside 32 bits are clamped.
int32_t Decimal(const std::string& text) {
    // Reading into 64 bits first makes the clamp possible: "3000000000" becomes 2147483647,
    // "12abc" gives 12 and "abc" gives 0. Input too long even for 64 bits saturates in strtoll and
    // is then clamped the same way.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

// The cast matters where char is signed: bytes of UTF-8 text above 127 would otherwise be negative
// and split a token. The terminating zero also counts as a break, so scanning loops test for the
// end of text separately.
bool IsBreak(char c) {
    return static_cast<unsigned char>(c) < '!';
}

// Handed to the collector as a callback by "-headless"; it reads the flag at the time of the call.
bool HeadlessQuery() {
    return g_RunnerFlags.headless;
}

using Action = void (*)(const std::string& argument, const std::string& second);

struct OptionRow {
    const char* name;
    // At most 2, the size of the values array in ParseTokens.
    int arguments;  // tokens read after the option
    Action apply;
};

// Matched in this order, whole token, case-sensitive.
const OptionRow kOptions[] = {
    {"-debug", 0,
     [](const std::string&, const std::string&) {
         // Only before a game file is known (data.win beside the program or an earlier -game).
         if (!g_RunnerFlags.gameFilePath.empty()) return;
         g_RunnerFlags.debugOverlayFlags = DEBUG_OVERLAY_ON;
         g_RunnerFlags.debugOverlayWindowFlags = DEBUG_OVERLAY_ON;
         g_RunnerFlags.debugOption = true;
     }},
    {"-trace", 0, [](const std::string&, const std::string&) { g_RunnerFlags.traceOption = true; }},
    {"-vmtrace", 0, [](const std::string&, const std::string&) { g_RunnerFlags.scriptTraceOption = true; }},
    {"-ext", 0, [](const std::string&, const std::string&) { g_RunnerFlags.extensionCallsEnabled = false; }},
    {"-noerrors", 0, [](const std::string&, const std::string&) { g_Options.showErrors = false; }},
    {"-oldexec", 0, [](const std::string&, const std::string&) { g_RunnerFlags.newCodeExecution = false; }},
    {"-noaudio", 0, [](const std::string&, const std::string&) { g_RunnerFlags.noAudio = true; }},
    {"-inawindow", 0, [](const std::string&, const std::string&) { g_RunnerFlags.inAWindow = true; }},
    {"-minidump", 0, [](const std::string&, const std::string&) { g_RunnerFlags.crashDumps = true; }},
    {"-fullminidump", 0,
     [](const std::string&, const std::string&) {
         g_RunnerFlags.crashDumps = true;
         g_RunnerFlags.fullCrashDumps = true;
     }},
    {"-outputdebugstring", 0, [](const std::string&, const std::string&) { g_OutputDebugString = true; }},
    {"-minidumpdir", 1,
     [](const std::string& folder, const std::string&) { g_RunnerFlags.crashDumpFolder = folder; }},
    {"-game", 1, [](const std::string& file, const std::string&) { g_RunnerFlags.gameFilePath = file; }},
    {"-exit", 1,
     [](const std::string& game, const std::string&) {
         // The flag records that the option was present, even when it came last and its path is
         // therefore empty.
         g_RunnerFlags.exitGamePath = game;
         g_RunnerFlags.exitGameGiven = true;
     }},
    {"-dir", 1, [](const std::string& folder, const std::string&) { g_RunnerFlags.dirOption = folder; }},
    {"-qvdebugpath", 1,
     [](const std::string& path, const std::string&) { g_RunnerFlags.qvDebugPath = path; }},
    {"-record", 1, [](const std::string& file, const std::string&) { g_RunnerFlags.recordFile = file; }},
    {"-steam", 0, [](const std::string&, const std::string&) { g_RunnerFlags.steamOption = true; }},
    {"-software", 0, [](const std::string&, const std::string&) { g_RunnerFlags.softwareOption = true; }},
    {"-intel", 0,
     [](const std::string&, const std::string&) {
         g_RunnerFlags.intelOption1 = true;
         g_RunnerFlags.intelOption2 = true;
     }},
    // The overlay bits are or-ed in: a plain sum with "-debug"'s would carry
    // into the sign bit.
    {"-audiodebug", 0,
     [](const std::string&, const std::string&) { g_RunnerFlags.debugOverlayFlags |= DEBUG_OVERLAY_AUDIO; }},
    {"-networkdebug", 0, [](const std::string&, const std::string&) { g_RunnerFlags.networkDebug = true; }},
    {"-vanillaGFX", 0, [](const std::string&, const std::string&) { g_RunnerFlags.vanillaGFX = true; }},
    {"-playback", 1, [](const std::string& file, const std::string&) { g_RunnerFlags.playbackFile = file; }},
    {"-output", 1,
     [](const std::string& file, const std::string&) { Console_SetRunnerOutputFile(file.c_str()); }},
    {"-debugoutput", 1,
     [](const std::string& file, const std::string&) { Console_SetDebugOutputFile(file.c_str()); }},
    {"-headless", 0,
     [](const std::string&, const std::string&) {
         // Turns full dumps off, so "-fullminidump -headless" ends with short reports while the
         // reverse order ends with full ones. The collector stays off until the next
         // ResetDefaults.
         g_RunnerFlags.headless = true;
         g_RunnerFlags.crashDumps = true;
         g_RunnerFlags.fullCrashDumps = false;
         GC_Enable(false);
         g_GCServices.isHeadless = HeadlessQuery;
     }},
    {"-profiledump", 2,
     [](const std::string& file, const std::string& seconds) {
         g_RunnerFlags.profileDumpFile = file;
         g_RunnerFlags.profileDumpSeconds = Decimal(seconds);
     }},
    {"-sleepmargin", 1,
     [](const std::string& ms, const std::string&) {
         // Text without a number gives a margin of 0 and still counts as given, so the flag is
         // what tells 0 from an absent option.
         g_SleepMarginCommandLine = Decimal(ms);
         g_RunnerFlags.sleepMarginGiven = true;
     }},
    {"-multivb", 0,
     [](const std::string&, const std::string&) {
         // Shares its two fields with "-novb", so the later of the two options wins.
         g_RunnerFlags.vertexBufferMethodCommandLine = 0;
         g_RunnerFlags.vertexBufferMethodGiven = true;
     }},
    {"-novb", 0,
     [](const std::string&, const std::string&) {
         g_RunnerFlags.vertexBufferMethodCommandLine = 1;
         g_RunnerFlags.vertexBufferMethodGiven = true;
     }},
    {"-compresstextures", 0,
     [](const std::string&, const std::string&) { g_RunnerFlags.compressTextures = true; }},
    {"-manualvsync", 0,
     [](const std::string&, const std::string&) {
         g_RunnerFlags.manualVSync = true;
         g_RunnerFlags.manualVSyncGiven = true;
     }},
    {"-nodirectinput", 0, [](const std::string&, const std::string&) { g_RunnerFlags.noDirectInput = true; }},
    {"-runTest", 0, [](const std::string&, const std::string&) { g_RunnerFlags.runTestOption = true; }},
    {"-wallpaper", 0, [](const std::string&, const std::string&) { g_RunnerFlags.wallpaperMode = true; }},
    {"-monitor", 1,
     [](const std::string& which, const std::string&) {
         // Anything other than the two words selects by number: "2" gives mode 1 with monitor 2,
         // and a missing or non-numeric value gives mode 1 with monitor 0.
         if (which == "span") {
             g_RunnerFlags.monitorMode = 2;
         } else if (which == "main") {
             g_RunnerFlags.monitorMode = 0;
         } else {
             g_RunnerFlags.monitorMode = 1;
             g_RunnerFlags.monitorNumber = Decimal(which);
         }
     }},
};

// Covers only these fields; others keep what they held before the parse. The game path is among
// those left alone, which lets a path set beforehand hold back "-debug".
void ResetDefaults() {
    g_RunnerFlags.newCodeExecution = true;
    g_RunnerFlags.debugOverlayFlags = 0;
    g_RunnerFlags.debugOverlayWindowFlags = 0;
    g_RunnerFlags.extensionCallsEnabled = true;
    g_RunnerFlags.recordFile.clear();
    g_RunnerFlags.playbackFile.clear();
    g_RunnerFlags.noAudio = false;
    g_RunnerFlags.inAWindow = false;
    // The collector is switched off by a headless line or a script for
    // their own run; a process that starts another run (the tests do) would
    // otherwise run it with nothing collected and its faults hidden.
    GC_Enable(true);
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
    // Quotes toggle a state and do not end the token, so a"b c"d yields "ab cd", and an unclosed
    // quote runs to the end of the text. With -game "a b", a scan from 0 returns 5, and a scan
    // from 5 yields "a b" and returns 11.
    for (; text[at] && (quoted || !IsBreak(text[at])); ++at) {
        if (text[at] == '"') {
            quoted = !quoted;
            continue;
        }
        // Tested before the append, so exactly 4095 characters still fit. Scanning goes on after
        // the limit, otherwise the tail would be read as a new token.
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
    // Ends because ScanToken moves at least one character forward whenever it starts before the
    // end of the text. The local token leaves the shared buffer untouched.
    for (size_t at = 0; text[at];) {
        at = ScanToken(at, text, token);
        if (!token.empty()) tokens.push_back(token);
    }
    return tokens;
}

// The pointer holds only until the next token is read.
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
        // Unknown tokens are skipped without an error but remain in the parameter list, where
        // scripts can find them.
        if (!option) continue;
        std::string values[2];
        for (int i = 0; i < option->arguments; ++i) {
            // Without the clear, an option at the end of the line would receive its own name as
            // its value. Values are taken unmatched: "-game -debug" makes "-debug" the file and
            // does not run that option.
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
        // Trailing blanks still give one last, empty token, which matches no row.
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
        // An empty argument is still consumed as a token, so it can serve as an option's empty
        // value.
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

// The pointer is valid until the list is next added to or cleared, so callers that keep the text
// must copy it.
const char* Runner_ParameterString(int i) {
    if (i < 0 || i >= int(g_parameters.size())) return nullptr;
    return g_parameters[size_t(i)].c_str();
}

void Runner_ClearParameters() {
    g_parameters.clear();
}
