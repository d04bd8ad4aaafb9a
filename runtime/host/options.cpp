/*
 * Fills g_Options from two sources, the game's options chunk and an ini file. The chunk is read
 * into a local record first, so a failed read leaves the global one as it was; its named constants
 * then either set a field or join the two constant lists. The ini pass writes to a group of fields
 * of its own and passes over some settings that the runner flags mark as already given. Which
 * sleep margin wins is decided only when it is asked for, so neither load overwrites the other's
 * value.
 */
#include "runtime/host/options.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/runner_flags.h"
#include "runtime/ext/external_functions.h"
#include "runtime/host/game_data.h"
#include "runtime/io/ini_file.h"
#include "runtime/script/console_log.h"

int32_t g_SleepMarginCommandLine = 10;

namespace {

// Reads leading digits and stops at the first other character: "12abc" gives 12, "abc" and null
// give 0, so a malformed number cannot be told from a real zero.
int32_t Decimal(const char* text) {
    return text ? int32_t(std::strtol(text, nullptr, 10)) : 0;
}

bool Same(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0;
}

// "True" exactly is true; a longer text than five characters is false; else a number.
bool Orientation(const IniKey* key) {
    // The match is case-sensitive: "true" falls through to the number and reads as false. "False"
    // has exactly five characters, so it also reaches the number and gives 0, while "000001" is
    // cut off by the length test.
    if (key->value == "True") return true;
    if (key->value.size() > 5) return false;
    return Decimal(key->value.c_str()) != 0;
}

}  // namespace

bool OPTN_Load(const GameChunk& chunk) {
    OptionsChunk o;
    o.arrayCopyOnWrite = g_ArrayCopyOnWrite;  // the old layout leaves it as it is
    auto layout = [](ChunkIn& in, OptionsChunk& options) { OPTN_Layout(in, options, g_GameHeader.version); };
    if (!GameChunk_Read(chunk, o, layout)) return false;
    if (o.newLayout && o.layoutVersion != 2) return false;
    if (g_RunnerFlags.inAWindow) o.fullscreen = false;

    // The constants are taken out before the record is copied, so the list is not copied into
    // g_Options along with the rest.
    std::vector<OptionConstant> constants = std::move(o.constants);
    o.constants.clear();
    // Assigns the OptionsChunk base alone; what the full record adds, such as the ini settings,
    // survives the load.
    static_cast<OptionsChunk&>(g_Options) = o;
    // The alpha byte is forced to opaque whatever the chunk holds: 0x00123456 becomes 0xff123456.
    g_Options.windowColourArgb = uint32_t(o.windowColour) | 0xff000000u;
    g_ArrayCopyOnWrite = o.arrayCopyOnWrite;

    g_Options.constantNames.clear();
    g_Options.constantValues.clear();
    // With a name given twice the last entry wins, as each match simply overwrites the field.
    for (const OptionConstant& c : constants) {
        if (Same(c.name, "@@SleepMargin")) {
            g_Options.sleepMargin = Decimal(c.value);
        } else if (Same(c.name, "@@DrawColour")) {
            // Base 0 lets the text choose its notation: "0x10" is 16, "16" is 16 and "010" is
            // octal 8. Reading unsigned keeps colours with the top bit set.
            g_Options.drawColour = int32_t(std::strtoul(c.value ? c.value : "", nullptr, 0));
            g_Options.drawColourCopy = g_Options.drawColour;
        }
    }
    for (const OptionConstant& c : constants) {
        if (Same(c.name, "@@SleepMargin") || Same(c.name, "@@DrawColour")) continue;
        if (Same(c.name, "@@VersionMajor")) {
            g_Options.versionMajor = Decimal(c.value);
        } else if (Same(c.name, "@@VersionMinor")) {
            g_Options.versionMinor = Decimal(c.value);
        } else if (Same(c.name, "@@VersionBuild")) {
            g_Options.versionBuild = Decimal(c.value);
        } else if (Same(c.name, "@@VersionRevision")) {
            g_Options.versionRevision = Decimal(c.value);
        } else {
            // Names and values are pushed as a pair, null as an empty string, so the same index
            // fits both lists.
            g_Options.constantNames.emplace_back(c.name ? c.name : "");
            g_Options.constantValues.emplace_back(c.value ? c.value : "");
        }
    }
    return true;
}

void Runner_ReadOptionsIni(IniFile* file) {
    OptionsRecord::IniSettings& ini = g_Options.ini;
    for (IniSection* section = file->Sections(); section; section = section->next) {
        IniKey* library = nullptr;
        IniKey* argument = nullptr;
        for (IniKey* k = section->keys; k; k = k->next) {
            // The first key of each name wins within a section. A library without an argument gets
            // an empty string, and an argument without a library is ignored.
            if (!library && k->name == "PreGraphicsInitFile") library = k;
            if (!argument && k->name == "PreGraphicsInitArg") argument = k;
        }
        if (!library) continue;
        Extension_PreGraphicsInit(library->value.c_str(), "PreGraphicsInitialisation",
                                  argument ? argument->value.c_str() : "");
    }
    if (IniKey* k = file->Find("Windows", "VertexBufferMethod");
        k && !g_RunnerFlags.vertexBufferMethodGiven) {
        int32_t method = Decimal(k->value.c_str());
        if (method >= 0 && method <= 2) {
            // Method 0 sets the first flag, 2 the second, and 1 clears both; a number outside 0 to
            // 2 changes neither. Text that is no number reads as 0 and so selects method 0.
            ini.singleBufferChoice = method == 0;
            ini.secondVertexMethod = method == 2;
        }
    }
    if (IniKey* k = file->Find("Windows", "AlternateSyncMethod"); k && !g_RunnerFlags.manualVSyncGiven)
        ini.manualVSync = Decimal(k->value.c_str()) != 0;
    if (IniKey* k = file->Find("Windows", "SleepMargin"); k && !g_RunnerFlags.sleepMarginGiven) {
        int32_t margin = Decimal(k->value.c_str());
        // Negative margins become 0 because a negative value here means "not set" to
        // Options_SleepMargin: "-5" gives a margin of 0 and does not fall back to the game's own.
        ini.sleepMargin = margin < 0 ? 0 : margin;
    }
    if (IniKey* k = file->Find("DEFAULT", "OrientLandscape")) ini.orientLandscape = Orientation(k);
    if (IniKey* k = file->Find("DEFAULT", "OrientLandscapeFlipped"))
        ini.orientLandscapeFlipped = Orientation(k);
    if (IniKey* k = file->Find("DEFAULT", "OrientPortrait")) ini.orientPortrait = Orientation(k);
    if (IniKey* k = file->Find("DEFAULT", "OrientPortraitFlipped"))
        ini.orientPortraitFlipped = Orientation(k);
    // Debug and Trace can only switch something on; a 0 leaves the field as it was.
    if (IniKey* k = file->Find("DEFAULT", "Debug"); k && Decimal(k->value.c_str()) != 0)
        ini.debugOverlayFlags = 0x40000002;
    if (IniKey* k = file->Find("DEFAULT", "Trace"); k && Decimal(k->value.c_str()) != 0) ini.trace = true;
}

int32_t Options_SleepMargin() {
    if (g_RunnerFlags.sleepMarginGiven) return g_SleepMarginCommandLine;
    if (g_Options.ini.sleepMargin >= 0) return g_Options.ini.sleepMargin;
    return g_Options.sleepMargin;
}
