/*
 * Feeds the command-line parser whole lines or argument lists and checks what it leaves behind in
 * globals, chiefly g_RunnerFlags, and in the list of kept parameters. The tokenizer is also driven
 * on its own, with the position it returns passed back in. Later tests cover what depends on
 * order, size limits and repeated parsing. Those globals outlive a parse, so the fixture restores
 * some at teardown, and tests that parse several times reset by hand what an earlier parse could
 * leave standing, such as the game file path.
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
    // These settings live outside the fixture: a -headless case turns the collector off, -noerrors
    // hides errors and -output redirects the console. They are put back before the base teardown,
    // and a test may also call this itself between two parses.
    void TearDown() override {
        g_RunnerFlags.headless = false;
        GC_Enable(true);
        Console_Reset();
        g_Options.showErrors = true;
        HostTest::TearDown();
    }

    // Copies the kept parameters so a whole list can be compared at once. The loop must stop at
    // the count, because an index past it gives null, from which no std::string may be built.
    static std::vector<std::string> Parameters() {
        std::vector<std::string> out;
        for (int i = 0; i < Runner_ParameterCount(); ++i) out.push_back(Runner_ParameterString(i));
        return out;
    }
};

TEST_F(CommandLineTest, QuotedGameFileStaysOneTokenWithoutItsQuotes) {
    Runner_ParseCommandLine("/opt/runner -game \"my games/data file.win\"");
    EXPECT_EQ(g_RunnerFlags.gameFilePath, "my games/data file.win");
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"/opt/runner", "-game", "my games/data file.win"}));
    // Three parameters take indices 0 to 2, so 3 is the first one past the end; both ends of the
    // range answer null.
    EXPECT_EQ(Runner_ParameterString(3), nullptr);
    EXPECT_EQ(Runner_ParameterString(-1), nullptr);
}

TEST_F(CommandLineTest, TokenizerSplitsAtControlCharactersAndJoinsQuotedParts) {
    // The leading tab and space are skipped; a, the quoted b c and d touch one another and so form
    // one token, in which only the quoted space survives. The characters 0x01 and 0x1f end it just
    // as a space would.
    const char* text = "\t a\"b c\"d\x01\x1f  \"\"  e";
    size_t at = Runner_NextToken(0, text);
    EXPECT_STREQ(Runner_Token(), "ab cd");
    at = Runner_NextToken(at, text);
    EXPECT_STREQ(Runner_Token(), "");  // a pair of quotes alone is an empty token
    at = Runner_NextToken(at, text);
    EXPECT_STREQ(Runner_Token(), "e");
    // With nothing left the position stays at the text's length and the token is empty. An empty
    // token alone therefore does not mean the end, as the pair of quotes above gives one too.
    EXPECT_EQ(Runner_NextToken(at, text), std::strlen(text));
    EXPECT_STREQ(Runner_Token(), "");
}

TEST_F(CommandLineTest, EachOptionSetsItsFlag) {
    struct Case {
        const char* line;
        // A plain function pointer is enough since the lambdas capture nothing and read only
        // globals.
        bool (*check)();
    };
    // Some rows hold rules beyond a single flag: -sleepmargin reads the leading digits of 4ms and
    // takes x as 0 while still counting as given; a second -game replaces the first; option names
    // are case-sensitive, and a bare data.win is not taken as the game file.
    const Case cases[] = {
        {"-trace", [] { return g_RunnerFlags.traceOption; }},
        {"-vmtrace", [] { return g_RunnerFlags.scriptTraceOption; }},
        {"-ext", [] { return !g_RunnerFlags.extensionCallsEnabled; }},
        {"-noerrors", [] { return !g_Options.showErrors; }},
        {"-oldexec", [] { return !g_RunnerFlags.newCodeExecution; }},
        {"-noaudio", [] { return g_RunnerFlags.noAudio; }},
        {"-inawindow", [] { return g_RunnerFlags.inAWindow; }},
        {"-minidump", [] { return g_RunnerFlags.crashDumps && !g_RunnerFlags.fullCrashDumps; }},
        {"-fullminidump", [] { return g_RunnerFlags.crashDumps && g_RunnerFlags.fullCrashDumps; }},
        {"-fullminidump -headless",
         [] {
             // -headless after -fullminidump keeps crash dumps on but drops the full kind, and it
             // also stops the collector.
             return g_RunnerFlags.crashDumps && !g_RunnerFlags.fullCrashDumps && g_RunnerFlags.headless &&
                    !GC_IsEnabled();
         }},
        {"-outputdebugstring", [] { return g_OutputDebugString; }},
        {"-minidumpdir dumps/", [] { return g_RunnerFlags.crashDumpFolder == "dumps/"; }},
        {"-exit back.win",
         [] { return g_RunnerFlags.exitGameGiven && g_RunnerFlags.exitGamePath == "back.win"; }},
        {"-dir d -qvdebugpath q",
         [] { return g_RunnerFlags.dirOption == "d" && g_RunnerFlags.qvDebugPath == "q"; }},
        {"-record in.rec", [] { return g_RunnerFlags.recordFile == "in.rec"; }},
        {"-playback in.rec", [] { return g_RunnerFlags.playbackFile == "in.rec"; }},
        {"-steam", [] { return g_RunnerFlags.steamOption; }},
        {"-software -intel -vanillaGFX -compresstextures -runTest",
         [] {
             return g_RunnerFlags.softwareOption && g_RunnerFlags.intelOption1 &&
                    g_RunnerFlags.intelOption2 && g_RunnerFlags.vanillaGFX &&
                    g_RunnerFlags.compressTextures && g_RunnerFlags.runTestOption;
         }},
        {"-networkdebug", [] { return g_RunnerFlags.networkDebug; }},
        {"-debug -audiodebug",
         [] {
             // Both words are compared whole, so one extra or missing bit from either option fails
             // the row.
             return g_RunnerFlags.debugOverlayFlags == 0x40000012u &&
                    g_RunnerFlags.debugOverlayWindowFlags == 0x40000002u;
         }},
        {"-profiledump prof.txt 120",
         [] {
             return g_RunnerFlags.profileDumpFile == "prof.txt" && g_RunnerFlags.profileDumpSeconds == 120;
         }},
        {"-sleepmargin 4ms", [] { return g_RunnerFlags.sleepMarginGiven && g_SleepMarginCommandLine == 4; }},
        {"-sleepmargin x", [] { return g_RunnerFlags.sleepMarginGiven && g_SleepMarginCommandLine == 0; }},
        {"-multivb",
         [] {
             // The method number here is 0, so the separate given flag is what shows that a choice
             // was made.
             return g_RunnerFlags.vertexBufferMethodGiven && g_RunnerFlags.vertexBufferMethodCommandLine == 0;
         }},
        {"-novb",
         [] {
             return g_RunnerFlags.vertexBufferMethodGiven && g_RunnerFlags.vertexBufferMethodCommandLine == 1;
         }},
        {"-manualvsync", [] { return g_RunnerFlags.manualVSync && g_RunnerFlags.manualVSyncGiven; }},
        {"-nodirectinput", [] { return g_RunnerFlags.noDirectInput; }},
        {"-wallpaper", [] { return g_RunnerFlags.wallpaperMode; }},
        {"-output run.log -debugoutput dbg.log",
         [] {
             // Besides naming its file, -debugoutput points the verbose console at the debug
             // console, hence the pointer comparison.
             return std::string(Console_RunnerOutputFile()) == "run.log" &&
                    std::string(Console_DebugOutputFile()) == "dbg.log" &&
                    g_pVerboseConsole == g_pDebugConsole;
         }},
        {"-game a.win -game b.win", [] { return g_RunnerFlags.gameFilePath == "b.win"; }},
        {"-unknown -GAME x.win data.win", [] { return g_RunnerFlags.gameFilePath.empty(); }},
        {"-minidumpdir",
         [] { return g_RunnerFlags.crashDumpFolder.empty(); }},  // no argument left: the empty token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Rebuilds the fixture for the next row, so a flag set by one row cannot satisfy another.
        // The framework's own teardown then matches the last SetUp.
        TearDown();
        SetUp();
        // Gives the last row something to overwrite: -minidumpdir without a value must replace
        // this with the empty token, and an option that did nothing would fail.
        g_RunnerFlags.crashDumpFolder = "earlier";
        Runner_ParseCommandLine(c.line);
        EXPECT_TRUE(c.check());
    }
}

TEST_F(CommandLineTest, DebugTakesEffectOnlyBeforeAGameFileIsKnown) {
    for (const char* line : {"-game g.win -debug", "-debug"}) {
        SCOPED_TRACE(line);
        g_RunnerFlags.debugOption = false;
        // The path can be known in two ways: from a -game earlier on the line, or already set
        // before parsing. The second works because a parse does not clear the path first.
        g_RunnerFlags.gameFilePath = std::string(line) == "-debug" ? "/beside/data.win" : "";
        Runner_ParseCommandLine(line);
        EXPECT_EQ(g_RunnerFlags.debugOverlayFlags, 0u);
        EXPECT_FALSE(g_RunnerFlags.debugOption);
    }
    // The loop leaves a path set, which would make the next -debug be ignored.
    g_RunnerFlags.gameFilePath.clear();
    Runner_ParseCommandLine("-debug -game g.win");
    EXPECT_EQ(g_RunnerFlags.debugOverlayFlags, DEBUG_OVERLAY_ON);
    EXPECT_TRUE(g_RunnerFlags.debugOption);
}

TEST_F(CommandLineTest, MonitorChoiceIsCaseSensitive) {
    struct Case {
        const char* value;
        // Only the exact words span and main choose modes 2 and 0. Other text gives mode 1 and is
        // read as a number, so Main and the empty value both end as monitor 0.
        int32_t mode, number;
    } cases[] = {{"span", 2, 0}, {"main", 0, 0}, {"2", 1, 2}, {"Main", 1, 0}, {"", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Keeps the 2 stored by the third case from carrying into the cases after it.
        g_RunnerFlags.monitorNumber = 0;
        // The quotes let the empty value reach the parser as a token of its own.
        Runner_ParseCommandLine((std::string("-monitor \"") + c.value + "\"").c_str());
        EXPECT_EQ(g_RunnerFlags.monitorMode, c.mode);
        EXPECT_EQ(g_RunnerFlags.monitorNumber, c.number);
    }
}

TEST_F(CommandLineTest, EveryParseResetsItsDefaultsAndAnEmptyLineKeepsTheParameters) {
    // The cast gives both list elements one type; a bare nullptr would stop the loop's list type
    // from being deduced.
    for (const char* line : {"", static_cast<const char*>(nullptr)}) {
        Runner_ParseCommandLine("prog -oldexec -debug -ext -record r -playback p -noaudio -inawindow -headless");
        // Proves that the first line really changed the state, so the checks after the second
        // parse cannot pass on untouched defaults.
        ASSERT_FALSE(g_RunnerFlags.newCodeExecution);
        ASSERT_FALSE(GC_IsEnabled());
        Runner_ParseCommandLine(line);
        EXPECT_TRUE(GC_IsEnabled()) << "the collector stays off after a headless run";
        EXPECT_TRUE(g_RunnerFlags.newCodeExecution);
        EXPECT_EQ(g_RunnerFlags.debugOverlayFlags, 0u);
        EXPECT_TRUE(g_RunnerFlags.extensionCallsEnabled);
        EXPECT_TRUE(g_RunnerFlags.recordFile.empty());
        EXPECT_TRUE(g_RunnerFlags.playbackFile.empty());
        EXPECT_FALSE(g_RunnerFlags.noAudio);
        EXPECT_FALSE(g_RunnerFlags.inAWindow);
        // The program name, eight options and the two values r and p make 11, still those of the
        // previous line.
        EXPECT_EQ(Runner_ParameterCount(), 11);
    }
    // A line with a token in it replaces the list instead of adding to it.
    Runner_ParseCommandLine("other");
    EXPECT_EQ(Parameters(), std::vector<std::string>{"other"});
}

TEST_F(CommandLineTest, OverlongTokensAreRefusedAndTheListKeepsAHundred) {
    std::string huge(COMMAND_TOKEN_MAX + 1, 'x');
    Runner_ParseCommandLine(("-game " + huge + " next").c_str());
    // The refused token still uses up the place of the value: the path is empty, and next is kept
    // as an ordinary parameter, not taken as the game file.
    EXPECT_EQ(g_RunnerFlags.gameFilePath, "");
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", "next"}));

    // Exactly the maximum length is still accepted; one character more, as above, is not.
    std::string fits(COMMAND_TOKEN_MAX, 'y');
    Runner_ParseCommandLine(("-game " + fits).c_str());
    EXPECT_EQ(g_RunnerFlags.gameFilePath, fits);

    std::string many;
    // With -game and its value this makes 152 tokens. The list keeps the first ones, t0 at index 0
    // up to t99 at index 99, and drops the rest.
    for (int i = 0; i < 150; ++i) many += "t" + std::to_string(i) + " ";
    Runner_ParseCommandLine((many + "-game last.win").c_str());
    EXPECT_EQ(Runner_ParameterCount(), COMMAND_PARAMETER_MAX);
    EXPECT_STREQ(Runner_ParameterString(99), "t99");
    EXPECT_EQ(g_RunnerFlags.gameFilePath, "last.win");  // still parsed past the list's end
}

TEST_F(CommandLineTest, ArgumentsAreTokensAsTheyStand) {
    std::string huge(COMMAND_TOKEN_MAX + 1, 'x');
    // Spaces and quotes inside an argument neither split it nor get removed, unlike in a command
    // line. Of the seven arguments the empty and the overlong one are not kept, leaving five.
    Runner_ParseArguments({"/opt/run ner", "-game", "a \"b\" c.win", "", "-record", huge, "-monitor"});
    EXPECT_EQ(g_RunnerFlags.gameFilePath, "a \"b\" c.win");
    EXPECT_EQ(g_RunnerFlags.recordFile, "");  // refused as an overlong token is
    EXPECT_EQ(g_RunnerFlags.monitorMode, 1);  // the missing value reads as an empty token
    EXPECT_EQ(g_RunnerFlags.monitorNumber, 0);
    // Empty arguments are not kept, as empty tokens are not.
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"/opt/run ner", "-game", "a \"b\" c.win", "-record", "-monitor"}));

    Runner_ParseArguments({});
    EXPECT_EQ(Runner_ParameterCount(), 5);  // the defaults only
    EXPECT_EQ(g_RunnerFlags.recordFile, "");
}

}  // namespace
