/*
 * Feeds command lines to the runner's parser and reads back what it leaves behind: option globals,
 * the parameter list and the console's file names. Runner_NextToken cuts the text into tokens,
 * Runner_ParseCommandLine acts on them, and Runner_ParseArguments takes a list that is already
 * split. All of that state is process-wide and outlives a parse, so the fixture restores part of
 * it after each test, and some tests reset a global by hand before parsing again.
 */
#include "runtime/host/command_line.h"

#include <string>
#include <vector>

#include "runtime/core/gc.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/console.h"

namespace {

class CommandLineTest : public HostTest {
protected:
    // Undoes what the options here switch off or redirect: -headless stops the garbage collector,
    // -noerrors clears showErrors, and the output options rename the console's files. Left as they
    // are, they would carry over into the next test.
    void TearDown() override {
        g_Headless = false;
        GC_Enable(true);
        Console_Reset();
        g_Options.showErrors = true;
        HostTest::TearDown();
    }

    // The index stays below the count because Runner_ParameterString gives null outside the list,
    // and a std::string must not be built from null.
    static std::vector<std::string> Parameters() {
        std::vector<std::string> out;
        for (int i = 0; i < Runner_ParameterCount(); ++i) out.push_back(Runner_ParameterString(i));
        return out;
    }
};

TEST_F(CommandLineTest, QuotedGameFileStaysOneTokenWithoutItsQuotes) {
    Runner_ParseCommandLine("/opt/runner -game \"my games/data file.win\"");
    EXPECT_EQ(g_GameFilePath, "my games/data file.win");
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"/opt/runner", "-game", "my games/data file.win"}));
    EXPECT_EQ(Runner_ParameterString(3), nullptr);
    EXPECT_EQ(Runner_ParameterString(-1), nullptr);
}

TEST_F(CommandLineTest, TokenizerSplitsAtControlCharactersAndJoinsQuotedParts) {
    // Characters 0x01 and 0x1f separate tokens just as blanks do, while the blank inside the
    // quotes belongs to its token: a, "b c" and d join into "ab cd".
    const char* text = "\t a\"b c\"d\x01\x1f  \"\"  e";
    size_t at = Runner_NextToken(0, text);
    EXPECT_STREQ(Runner_Token(), "ab cd");
    at = Runner_NextToken(at, text);
    EXPECT_STREQ(Runner_Token(), "");  // a pair of quotes alone is an empty token
    at = Runner_NextToken(at, text);
    EXPECT_STREQ(Runner_Token(), "e");
    // At the end the token is empty too, just as for a bare pair of quotes, so only the returned
    // position tells the two apart.
    EXPECT_EQ(Runner_NextToken(at, text), std::strlen(text));
    EXPECT_STREQ(Runner_Token(), "");
}

TEST_F(CommandLineTest, EachOptionSetsItsFlag) {
    struct Case {
        const char* line;
        bool (*check)();
    };
    // Each line is parsed from a fresh start and judged by its own check. Numbers are read from
    // their leading digits: "4ms" gives 4, and "x" gives 0 yet still counts as given. With
    // -headless after it, -fullminidump keeps dumps on but not full ones. A repeated -game takes
    // the last value, b.win. Names are matched with their case, so -GAME is unknown, and a bare
    // data.win is not taken for the game file.
    const Case cases[] = {
        {"-trace", [] { return g_TraceOption; }},
        {"-vmtrace", [] { return g_ScriptTraceOption; }},
        {"-ext", [] { return !g_ExtensionCallsEnabled; }},
        {"-noerrors", [] { return !g_Options.showErrors; }},
        {"-oldexec", [] { return !g_NewCodeExecution; }},
        {"-noaudio", [] { return g_NoAudio; }},
        {"-inawindow", [] { return g_InAWindow; }},
        {"-minidump", [] { return g_CrashDumps && !g_FullCrashDumps; }},
        {"-fullminidump", [] { return g_CrashDumps && g_FullCrashDumps; }},
        {"-fullminidump -headless",
         [] { return g_CrashDumps && !g_FullCrashDumps && g_Headless && !GC_IsEnabled(); }},
        {"-outputdebugstring", [] { return g_OutputDebugString; }},
        {"-minidumpdir dumps/", [] { return g_CrashDumpFolder == "dumps/"; }},
        {"-exit back.win", [] { return g_ExitGameGiven && g_ExitGamePath == "back.win"; }},
        {"-dir d -qvdebugpath q", [] { return g_DirOption == "d" && g_QVDebugPath == "q"; }},
        {"-record in.rec", [] { return g_RecordFile == "in.rec"; }},
        {"-playback in.rec", [] { return g_PlaybackFile == "in.rec"; }},
        {"-steam", [] { return g_SteamOption; }},
        {"-software -intel -vanillaGFX -compresstextures -runTest",
         [] {
             // Five options in a row set six flags, which also shows that none of them swallows
             // its neighbour as a value.
             return g_SoftwareOption && g_IntelOption1 && g_IntelOption2 && g_VanillaGFX &&
                    g_CompressTextures && g_RunTestOption;
         }},
        {"-networkdebug", [] { return g_NetworkDebug; }},
        {"-debug -audiodebug",
         [] { return g_DebugOverlayFlags == 0x40000012u && g_DebugOverlayWindowFlags == 0x40000002u; }},
        {"-profiledump prof.txt 120",
         [] { return g_ProfileDumpFile == "prof.txt" && g_ProfileDumpFrames == 120; }},
        {"-sleepmargin 4ms", [] { return g_SleepMarginGiven && g_SleepMarginCommandLine == 4; }},
        {"-sleepmargin x", [] { return g_SleepMarginGiven && g_SleepMarginCommandLine == 0; }},
        {"-multivb", [] { return g_VertexBufferMethodGiven && g_VertexBufferMethodCommandLine == 0; }},
        {"-novb", [] { return g_VertexBufferMethodGiven && g_VertexBufferMethodCommandLine == 1; }},
        {"-manualvsync", [] { return g_ManualVSync && g_ManualVSyncGiven; }},
        {"-nodirectinput", [] { return g_NoDirectInput; }},
        {"-wallpaper", [] { return g_WallpaperMode; }},
        {"-output run.log -debugoutput dbg.log",
         [] {
             return std::string(Console_RunnerOutputFile()) == "run.log" &&
                    std::string(Console_DebugOutputFile()) == "dbg.log" &&
                    g_pVerboseConsole == g_pDebugConsole;
         }},
        {"-game a.win -game b.win", [] { return g_GameFilePath == "b.win"; }},
        {"-unknown -GAME x.win data.win", [] { return g_GameFilePath.empty(); }},
        {"-minidumpdir", [] { return g_CrashDumpFolder.empty(); }},  // no argument left: the empty token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The fixture is cycled by hand to isolate the cases. The calls still balance: the first
        // TearDown answers the framework's SetUp, and the last SetUp is answered by the
        // framework's TearDown.
        TearDown();
        SetUp();
        // A non-empty start value means that the bare -minidumpdir case passes only if the parse
        // itself empties the folder.
        g_CrashDumpFolder = "earlier";
        Runner_ParseCommandLine(c.line);
        EXPECT_TRUE(c.check());
    }
}

TEST_F(CommandLineTest, DebugTakesEffectOnlyBeforeAGameFileIsKnown) {
    for (const char* line : {"-game g.win -debug", "-debug"}) {
        SCOPED_TRACE(line);
        g_DebugOption = false;
        // The game file is known in two ways: from -game earlier on the same line, or from a path
        // already set before the parse.
        g_GameFilePath = std::string(line) == "-debug" ? "/beside/data.win" : "";
        Runner_ParseCommandLine(line);
        EXPECT_EQ(g_DebugOverlayFlags, 0u);
        EXPECT_FALSE(g_DebugOption);
    }
    // A parse does not drop a path set earlier, so the one left by the loop would suppress -debug
    // here as well.
    g_GameFilePath.clear();
    Runner_ParseCommandLine("-debug -game g.win");
    EXPECT_EQ(g_DebugOverlayFlags, DEBUG_OVERLAY_ON);
    EXPECT_TRUE(g_DebugOption);
}

TEST_F(CommandLineTest, MonitorChoiceIsCaseSensitive) {
    struct Case {
        const char* value;
        // Only the exact words span and main pick modes 2 and 0. Anything else is mode 1 with the
        // text read as a number, so "2" gives 2, while "Main" and the empty text give 0.
        int32_t mode, number;
    } cases[] = {{"span", 2, 0}, {"main", 0, 0}, {"2", 1, 2}, {"Main", 1, 0}, {"", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g_MonitorNumber = 0;
        // The quotes let the empty value reach the parser as a token of its own instead of
        // vanishing.
        Runner_ParseCommandLine((std::string("-monitor \"") + c.value + "\"").c_str());
        EXPECT_EQ(g_MonitorMode, c.mode);
        EXPECT_EQ(g_MonitorNumber, c.number);
    }
}

TEST_F(CommandLineTest, EveryParseResetsItsDefaultsAndAnEmptyLineKeepsTheParameters) {
    Runner_ParseCommandLine("prog -oldexec -debug -ext -record r -playback p -noaudio -inawindow");
    ASSERT_FALSE(g_NewCodeExecution);
    // The cast gives both list elements the type const char*, without which the list's type could
    // not be deduced. A null line must act like an empty one.
    for (const char* line : {"", static_cast<const char*>(nullptr)}) {
        Runner_ParseCommandLine(line);
        EXPECT_TRUE(g_NewCodeExecution);
        EXPECT_EQ(g_DebugOverlayFlags, 0u);
        EXPECT_TRUE(g_ExtensionCallsEnabled);
        EXPECT_TRUE(g_RecordFile.empty());
        EXPECT_TRUE(g_PlaybackFile.empty());
        EXPECT_FALSE(g_NoAudio);
        EXPECT_FALSE(g_InAWindow);
        // The ten tokens of the first line are still listed, since a line without tokens resets
        // the options but not the list.
        EXPECT_EQ(Runner_ParameterCount(), 10);
    }
    Runner_ParseCommandLine("other");
    EXPECT_EQ(Parameters(), std::vector<std::string>{"other"});
}

TEST_F(CommandLineTest, OverlongTokensAreRefusedAndTheListKeepsAHundred) {
    // One character over the limit: the token reads as empty for -game and is left out of the
    // list, and parsing goes on with "next". A token of exactly COMMAND_TOKEN_MAX characters is
    // still accepted below.
    std::string huge(COMMAND_TOKEN_MAX + 1, 'x');
    Runner_ParseCommandLine(("-game " + huge + " next").c_str());
    EXPECT_EQ(g_GameFilePath, "");
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", "next"}));

    std::string fits(COMMAND_TOKEN_MAX, 'y');
    Runner_ParseCommandLine(("-game " + fits).c_str());
    EXPECT_EQ(g_GameFilePath, fits);

    std::string many;
    // Makes t0 to t149, more than the list holds. The first ones are kept in order, so index 99 is
    // t99.
    for (int i = 0; i < 150; ++i) many += "t" + std::to_string(i) + " ";
    Runner_ParseCommandLine((many + "-game last.win").c_str());
    EXPECT_EQ(Runner_ParameterCount(), COMMAND_PARAMETER_MAX);
    EXPECT_STREQ(Runner_ParameterString(99), "t99");
    EXPECT_EQ(g_GameFilePath, "last.win");  // still parsed past the list's end
}

TEST_F(CommandLineTest, ArgumentsAreTokensAsTheyStand) {
    std::string huge(COMMAND_TOKEN_MAX + 1, 'x');
    // Blanks and quotes inside an argument are plain characters here, because nothing is split or
    // unquoted again.
    Runner_ParseArguments({"/opt/run ner", "-game", "a \"b\" c.win", "", "-record", huge, "-monitor"});
    EXPECT_EQ(g_GameFilePath, "a \"b\" c.win");
    EXPECT_EQ(g_RecordFile, "");  // refused as an overlong token is
    EXPECT_EQ(g_MonitorMode, 1);  // the missing value reads as an empty token
    EXPECT_EQ(g_MonitorNumber, 0);
    // Empty arguments are not kept, as empty tokens are not.
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"/opt/run ner", "-game", "a \"b\" c.win", "-record", "-monitor"}));

    Runner_ParseArguments({});
    EXPECT_EQ(Runner_ParameterCount(), 5);  // the defaults only
    EXPECT_EQ(g_RecordFile, "");
}

}  // namespace
