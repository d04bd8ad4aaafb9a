/*
 * Checks how game options reach g_Options from the options chunk, in its new and old layouts, and
 * from the options file, and which source wins. Most tests fill an OptionsChunk, pack it behind a
 * header with LoadOptions and compare the record after the load; ReadIni feeds options text
 * straight to its reader. Each load first puts the record back to its defaults, but leaves
 * g_Options.ini and the separate global g_ArrayCopyOnWrite alone, so the order of loads and reads
 * matters.
 */
#include "runtime/core/array.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/io/ini_file.h"

namespace {

class OptionsTest : public HostTest {
protected:
    void TearDown() override {
        // A chunk may have switched this off, and no later load without an options chunk would
        // switch it on again, so it is restored by hand for the next test.
        g_ArrayCopyOnWrite = true;
        HostTest::TearDown();
    }

    // A file of a header of the format version and the options chunk.
    static bool LoadOptions(OptionsChunk options, uint8_t formatVersion = 15) {
        GameHeader header = SmallHeader();
        // The header and the options chunk are given the same version, because the reader decides
        // by it which fields the old layout holds.
        header.version = formatVersion;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_OPTN(writer, options, formatVersion);
        return Load(writer.Finish());
    }

    // Values chosen to be told apart from the defaults after a load, such as 7 for optionE, which
    // is otherwise 100.
    static OptionsChunk Changed(bool newLayout) {
        OptionsChunk o;
        o.newLayout = newLayout;
        o.fullscreen = true;
        o.showCursor = false;
        o.optionE = 7;
        o.windowColour = 0x123456;
        o.optionJ = -3;
        o.optionQ = 9;
        o.altEnterToggles = false;
        o.optionN = false;
        o.freezeWhenInactive = true;
        o.errorDialogMode = true;
        o.optionAA = true;
        o.textT = "tee";
        o.optionV = 5;
        o.optionR1 = true;
        o.collisionCompatibility = true;
        o.fileSandboxFlag = true;
        o.arrayCopyOnWrite = false;
        return o;
    }
};

TEST_F(OptionsTest, BothLayoutsLandInTheRecord) {
    for (bool newLayout : {true, false}) {
        SCOPED_TRACE(newLayout ? "new layout" : "old layout");
        // The new layout's pass turns this off. Set again for each pass, it shows that the old
        // layout leaves it on.
        g_ArrayCopyOnWrite = true;
        ASSERT_TRUE(LoadOptions(Changed(newLayout)));
        const OptionsRecord& o = g_Options;
        EXPECT_TRUE(o.fullscreen);
        EXPECT_FALSE(o.showCursor);
        EXPECT_EQ(o.optionE, 7);
        EXPECT_EQ(o.windowColour, 0x123456);
        // The same colour with the top byte filled in as full alpha.
        EXPECT_EQ(o.windowColourArgb, 0xff123456u);
        EXPECT_EQ(o.optionJ, -3);
        EXPECT_EQ(o.optionQ, 9);
        EXPECT_FALSE(o.altEnterToggles);
        EXPECT_FALSE(o.optionN);
        EXPECT_TRUE(o.optionM);
        EXPECT_TRUE(o.freezeWhenInactive);
        EXPECT_TRUE(o.errorDialogMode);
        EXPECT_TRUE(o.optionAA);
        EXPECT_STREQ(o.textT, "tee");
        // The 5 in the chunk arrives as 1.
        EXPECT_EQ(o.optionV, 1);
        // Only the new layout carries these; the old one leaves the defaults.
        EXPECT_EQ(o.optionR1, newLayout);
        EXPECT_EQ(o.collisionCompatibility, newLayout);
        EXPECT_EQ(o.fileSandboxFlag, newLayout);
        EXPECT_EQ(g_ArrayCopyOnWrite, !newLayout);
    }
}

TEST_F(OptionsTest, OldLayoutReadsAAOnlyFromFormatVersion5) {
    // The chunk is packed with optionAA set, but as version 4, so it must stay off while
    // errorDialogMode still arrives.
    ASSERT_TRUE(LoadOptions(Changed(false), 4));
    EXPECT_FALSE(g_Options.optionAA);
    EXPECT_TRUE(g_Options.errorDialogMode);
}

TEST_F(OptionsTest, UnknownNewLayoutVersionLeavesTheDefaultsAndTheWalkGoesOn) {
    OptionsChunk o = Changed(true);
    o.layoutVersion = 3;
    // The load succeeds and reports no error: a layout version it does not know is passed over,
    // though the chunk asks for fullscreen and no copy-on-write.
    ASSERT_TRUE(LoadOptions(o));
    EXPECT_FALSE(g_Options.fullscreen);
    EXPECT_TRUE(g_Options.showCursor);
    EXPECT_EQ(g_Options.optionE, 100);
    EXPECT_EQ(g_Options.windowColourArgb, 0xffffffffu);
    EXPECT_TRUE(g_ArrayCopyOnWrite);
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(OptionsTest, InAWindowForcesFullscreenOff) {
    // Set before the load, since the flag is applied while the options are taken in; the chunk
    // itself asks for fullscreen.
    g_RunnerFlags.inAWindow = true;
    ASSERT_TRUE(LoadOptions(Changed(true)));
    EXPECT_FALSE(g_Options.fullscreen);
}

TEST_F(OptionsTest, ConstantsSetColoursMarginAndVersionsAndTheRestAreKept) {
    for (bool newLayout : {true, false}) {
        SCOPED_TRACE(newLayout ? "new layout" : "old layout");
        OptionsChunk o;
        o.newLayout = newLayout;
        // Names the runtime knows by their @@ prefix are used up by the load. The others stay, in
        // their order, as two parallel lists of names and values. VersionMinor is not given and so
        // stays 0.
        o.constants = {{"@@DrawColour", "0xff0000"}, {"mine", "1"},
                       {"@@SleepMargin", "7"},       {"@@VersionMajor", "2"},
                       {"@@VersionRevision", "31"},  {"other", "x"}};
        ASSERT_TRUE(LoadOptions(o));
        EXPECT_EQ(g_Options.drawColour, 0xff0000);  // blue
        EXPECT_EQ(g_Options.drawColourCopy, 0xff0000);
        EXPECT_EQ(g_Options.sleepMargin, 7);
        EXPECT_EQ(g_Options.versionMajor, 2);
        EXPECT_EQ(g_Options.versionMinor, 0);
        EXPECT_EQ(g_Options.versionRevision, 31);
        EXPECT_EQ(g_Options.constantNames, (std::vector<std::string>{"mine", "other"}));
        EXPECT_EQ(g_Options.constantValues, (std::vector<std::string>{"1", "x"}));
    }
    struct Colour {
        const char* text;
        int32_t value;
    } colours[] = {{"255", 255}, {"0x10", 16}, {"010", 8}, {"4294967295", -1}};
    // The prefix picks the base, so "010" is octal 8. 4294967295 has all 32 bits set and becomes
    // -1 in the signed field.
    for (const Colour& c : colours) {
        OptionsChunk o;
        o.constants = {{"@@DrawColour", c.text}};
        ASSERT_TRUE(LoadOptions(o));
        EXPECT_EQ(g_Options.drawColour, c.value) << c.text;
    }
}

TEST_F(OptionsTest, ResetBeforeTheWalkRestoresTheDefaults) {
    ASSERT_TRUE(LoadOptions(Changed(true)));
    // Changed by hand, not by a chunk, to show that the reset covers this field too.
    g_Options.showErrors = false;
    GameHeader header = SmallHeader();
    FormWriter writer;
    Pack_GEN8(writer, header);
    // This game has no options chunk, so what is found afterwards comes from the reset alone.
    ASSERT_TRUE(Load(writer.Finish()));
    EXPECT_FALSE(g_Options.fullscreen);
    EXPECT_EQ(g_Options.drawColour, int32_t(0xff000000));
    EXPECT_EQ(g_Options.drawColourCopy, int32_t(0xffffffff));
    EXPECT_EQ(g_Options.sleepMargin, 10);
    EXPECT_TRUE(g_Options.showErrors);
    EXPECT_FALSE(g_ArrayCopyOnWrite);  // the reset leaves copy-on-write as the last chunk set it
}

void ReadIni(const char* text) {
    IniFile file;
    IniFile_OpenText(&file, text);
    Runner_ReadOptionsIni(&file);
}

TEST_F(OptionsTest, OptionsFileKeys) {
    ReadIni(
        "[Windows]\nSleepMargin=-5\nVertexBufferMethod=2\nAlternateSyncMethod=1\n"
        "[DEFAULT]\nOrientPortrait=TRUE\nOrientLandscape=True\nOrientLandscapeFlipped=2\n"
        "OrientPortraitFlipped=TrueTrue\nDebug=1\nTrace=0\n");
    const OptionsRecord::IniSettings& ini = g_Options.ini;
    // The negative margin is raised to 0.
    EXPECT_EQ(ini.sleepMargin, 0);
    EXPECT_EQ(Options_SleepMargin(), 0);
    EXPECT_FALSE(ini.singleBufferChoice);
    EXPECT_TRUE(ini.secondVertexMethod);
    EXPECT_TRUE(ini.manualVSync);
    EXPECT_FALSE(ini.orientPortrait);  // "TRUE" is not "True": read as a number
    EXPECT_TRUE(ini.orientLandscape);
    // A value other than "True" is read as a number: 2 counts as true, while "TrueTrue" gives 0
    // because the whole value must match.
    EXPECT_TRUE(ini.orientLandscapeFlipped);
    EXPECT_FALSE(ini.orientPortraitFlipped);
    EXPECT_EQ(ini.debugOverlayFlags, 0x40000002u);
    EXPECT_FALSE(ini.trace);
}

TEST_F(OptionsTest, CommandLineWinsOverTheOptionsFile) {
    g_RunnerFlags.sleepMarginGiven = true;
    g_SleepMarginCommandLine = 4;
    g_RunnerFlags.vertexBufferMethodGiven = true;
    g_RunnerFlags.manualVSyncGiven = true;
    ReadIni("[Windows]\nSleepMargin=-5\nVertexBufferMethod=0\nAlternateSyncMethod=1\n");
    EXPECT_EQ(Options_SleepMargin(), 4);
    // The file's -5 is not even stored: the field keeps -1, where the test above got 0 from the
    // same text. AlternateSyncMethod=1 is passed over in the same way.
    EXPECT_EQ(g_Options.ini.sleepMargin, -1);
    EXPECT_FALSE(g_Options.ini.singleBufferChoice);
    EXPECT_FALSE(g_Options.ini.manualVSync);
}

TEST_F(OptionsTest, OptionsFileSurvivesTheResetAndOverridesTheGame) {
    ReadIni("[Windows]\nSleepMargin=3\n");
    OptionsChunk o;
    o.constants = {{"@@SleepMargin", "12"}};
    ASSERT_TRUE(LoadOptions(o));
    // The game's 12 and the file's 3 are kept in separate fields, and Options_SleepMargin prefers
    // the file's.
    EXPECT_EQ(g_Options.sleepMargin, 12);
    EXPECT_EQ(Options_SleepMargin(), 3);
}

}  // namespace
