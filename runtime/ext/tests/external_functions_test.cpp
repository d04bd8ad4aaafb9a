// Native functions defined and called through the builtins, against a small
// library the build makes beside the tests, copied into a sandbox's folders.
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/ext/extension.h"
#include "runtime/ext/external_functions.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/console_log.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::pair<HostConsole, std::string>> g_lines;

class ExternalFunctionsTest : public FileBuiltinsFixture {
protected:
    void SetUp() override {
        FileBuiltinsFixture::SetUp();
        g_lines.clear();
        m_previousLog = HostLog_SetSink([](HostConsole console, const char* line) { g_lines.emplace_back(console, line); });
        g_WithholdExternalBuiltins = false;
        Extension_Install();
        ExtensionBuiltins_Register();
        fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Program() + "native.so");
    }
    void TearDown() override {
        DLL_Reset();
        Extension_Reset();
        HostLog_SetSink(m_previousLog);
        FileBuiltinsFixture::TearDown();
    }

    // external_define(dll, name, 0, result, count, kinds...).
    RValue Define(const char* dll, const char* name, int result, std::vector<int> kinds) {
        std::vector<RValue> args{Text(dll), Text(name), RValue(0), RValue(result), RValue(int(kinds.size()))};
        for (int kind : kinds) args.emplace_back(kind);
        return Call("external_define", args);
    }
    RValue CallExternal(double index, std::vector<RValue> args) {
        args.insert(args.begin(), RValue(index));
        return Call("external_call", args);
    }
    static bool Logged(const std::string& part) {
        for (auto& line : g_lines)
            if (line.second.find(part) != std::string::npos) return true;
        return false;
    }

    HostLogSink m_previousLog = nullptr;
};

TEST_F(ExternalFunctionsTest, EachSignatureIsCalledWithItsArgumentsAndResult) {
    double add = Define("native.so", "ext_add2", 0, {0, 0});
    double none = Define("native.so", "ext_none", 0, {});
    double length = Define("native.so", "ext_length", 0, {1});
    double join = Define("native.so", "ext_join", 1, {0, 1, 0, 1});
    double sum = Define("native.so", "ext_sum16", 0, std::vector<int>(16, 0));
    EXPECT_EQ(double(CallExternal(add, {RValue(2.5), RValue(4)})), 6.5);
    EXPECT_EQ(double(CallExternal(none, {})), 42);
    EXPECT_EQ(double(CallExternal(length, {Text("héllo")})), 6);
    RValue joined = CallExternal(join, {RValue(1.5), Text("two"), RValue(3), Text("four")});
    EXPECT_STREQ(joined.CStrOrEmpty(), "1.5|two|3|four");
    std::vector<RValue> sixteen;
    double expected = 0;
    for (int i = 0; i < 16; ++i) {
        sixteen.emplace_back(double(i + 1));
        expected += double(i + 1) * (i + 1);
    }
    EXPECT_EQ(double(CallExternal(sum, sixteen)), expected);
    // Loaded once for all five, from the program folder, and the path logged.
    EXPECT_TRUE(Logged("Loaded native library \"" + fs::canonical(Program()).string()));
    EXPECT_EQ(DLL_GetEntry(int32_t(add))->module, DLL_GetEntry(int32_t(sum))->module);
}

TEST_F(ExternalFunctionsTest, ArgumentsOfTheOtherKindAndWrongCountsPassNothingHarmful) {
    double join = Define("native.so", "ext_join", 1, {0, 1, 0, 1});
    // A number where a text is declared passes null; a text where a number is declared passes 0.
    RValue converted = CallExternal(join, {Text("7"), RValue(5), RValue(true), Text("x")});
    EXPECT_STREQ(converted.CStrOrEmpty(), "0|(null)|1|x");
    // One argument fewer or more than declared: no call, the number 0.
    for (size_t count : {3u, 5u}) {
        std::vector<RValue> args(count, RValue(1));
        RValue result = CallExternal(join, args);
        EXPECT_EQ(result.Kind(), uint32_t(VALUE_NUMBER)) << count;
        EXPECT_EQ(double(result), 0) << count;
    }
    EXPECT_EQ(double(CallExternal(-1, {})), -1);
    EXPECT_EQ(double(CallExternal(99, {})), 0);
    // A null text result reads as the empty string.
    RValue empty = CallExternal(Define("native.so", "ext_null_text", 1, {}), {});
    EXPECT_EQ(empty.Kind(), uint32_t(VALUE_STRING));
    EXPECT_STREQ(empty.CStrOrEmpty(), "");
}

TEST_F(ExternalFunctionsTest, TheLibrarysTextResultIsCopied) {
    double join = Define("native.so", "ext_join", 1, {0, 1, 0, 1});
    RValue first = CallExternal(join, {RValue(1), Text("a"), RValue(2), Text("b")});
    RValue second = CallExternal(join, {RValue(3), Text("c"), RValue(4), Text("d")});
    EXPECT_STREQ(first.CStrOrEmpty(), "1|a|2|b");  // the library's buffer has moved on
    EXPECT_STREQ(second.CStrOrEmpty(), "3|c|4|d");
}

TEST_F(ExternalFunctionsTest, DefinitionsAreCheckedAndRefusalsRaise) {
    struct Case {
        std::vector<RValue> args;
        const char* message;
    };
    std::vector<Case> cases = {
        {{Text("native.so"), Text("ext_add2"), RValue(0), RValue(0)}, "Wrong number of arguments to external_define()"},
        {{Text("native.so"), Text("ext_add2"), RValue(0), RValue(0), RValue(2), RValue(0)},
         "Wrong number of arguments to external_define()"},
        {{Text("native.so"), Text("ext_sum16"), RValue(0), RValue(0), RValue(5), RValue(0), RValue(0), RValue(1), RValue(0),
          RValue(0)},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{Text("missing.so"), Text("ext_add2"), RValue(0), RValue(0), RValue(0)}, "Error defining an external function."},
        {{Text("native.so"), Text("no_such_function"), RValue(0), RValue(0), RValue(1), RValue(0)},
         "Error defining an external function."},
    };
    std::vector<RValue> seventeen{Text("native.so"), Text("ext_sum16"), RValue(0), RValue(0), RValue(17)};
    for (int i = 0; i < 17; ++i) seventeen.emplace_back(0);
    cases.push_back({seventeen, "DLL functions can have at most 16 arguments"});
    for (const Case& c : cases) EXPECT_EQ(Raised([&] { Call("external_define", c.args); }), c.message) << c.message;
    EXPECT_TRUE(Logged("Could not find function \"no_such_function\" in \""));
    EXPECT_TRUE(Logged("with argument types [0]."));
    EXPECT_TRUE(Logged("dlopen(\"missing.so\") for function \"ext_add2\" failed"));
    // Four text arguments are allowed.
    EXPECT_GE(double(Define("native.so", "ext_join", 1, {1, 1, 1, 1})), 0);
    // The layer itself logs the limits on the debug console.
    int32_t kinds[17] = {};
    EXPECT_EQ(DLL_Define("native.so", "ext_sum16", 0, 17, kinds, false), -1);
    EXPECT_TRUE(Logged("ERROR :: DLL_Define :: function ext_sum16 has too many parameters (limit 16) - has 17\n"));
    kinds[2] = 1;
    EXPECT_EQ(DLL_Define("native.so", "ext_sum16", 0, 5, kinds, false), -1);
    EXPECT_TRUE(
        Logged("ERROR :: DLL_Define :: function ext_sum16 has more than 4 parameters and they are not all numbers\n"));
}

TEST_F(ExternalFunctionsTest, OneFunctionDefinedManyTimesKeepsOneIndexAndTheLastSignature) {
    double first = Define("native.so", "ext_add2", 0, {0, 0});
    double again = Define("native.so", "ext_add2", 0, {0, 0});
    EXPECT_EQ(first, again);
    EXPECT_EQ(DLL_Count(), 1);
    // A failed lookup in between takes no index; the next definition has the next one.
    EXPECT_EQ(DLL_Define("native.so", "nothing_here", 0, 0, nullptr, false), -1);
    double other = Define("native.so", "ext_none", 0, {});
    EXPECT_EQ(other, first + 1);
    // Redefined with one argument: calls now take one (and pass only that one).
    EXPECT_EQ(double(Define("native.so", "ext_add2", 0, {0})), first);
    EXPECT_EQ(double(CallExternal(first, {RValue(1), RValue(2)})), 0);
}

TEST_F(ExternalFunctionsTest, AfterFreeCallsGiveZero) {
    double add = Define("native.so", "ext_add2", 0, {0, 0});
    std::string path = DLL_GetEntry(int32_t(add))->path;
    Call("external_free", {Text("native.so")});  // not the resolved path: nothing happens
    EXPECT_EQ(double(CallExternal(add, {RValue(1), RValue(2)})), 3);
    Call("external_free", {Text(path.c_str())});
    EXPECT_EQ(double(CallExternal(add, {RValue(1), RValue(2)})), 0);
}

TEST_F(ExternalFunctionsTest, NameVariantsBesideTheNameAreTried) {
    // "plugin.so" cannot load (not a library), "plugin_x64.so" beside it can.
    WriteFile(Program() + "plugin.so", "not a library at all, but long enough to be inspected properly......");
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Program() + "plugin_x64.so");
    EXPECT_GE(double(Define("plugin.so", "ext_none", 0, {})), 0);
    EXPECT_TRUE(Logged("Loaded native library \"" + fs::canonical(Program()).string() + "/plugin_x64.so\""));
}

// A name written for Windows is tried as written, then with ".so" for
// ".dll"; the file the program-folder lookup answers is the one loaded.
TEST_F(ExternalFunctionsTest, ANameWrittenForWindowsFindsItsSharedObject) {
    fs::create_directories(Program() + "sub");
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Program() + "sub/calcoli.so");
    WriteFile(Program() + "both.dll", "not a library at all, but long enough to be inspected properly......");
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Program() + "both.so");
    struct Case {
        const char* name;
        const char* file;  // empty: none, and the definition is refused
    } cases[] = {
        {"sub/calcoli.dll", "sub/calcoli.so"},
        {"sub/calcoli.DLL", "sub/calcoli.so"},
        {"sub/calcoli.so", "sub/calcoli.so"},
        {"both.dll", "both.dll"},  // as written first, even when it is no library
        {"sub/calcoli.dl", ""},
        {"sub/manca.dll", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string found = DLL_ProgramFile(c.name);
        if (!*c.file) {
            EXPECT_EQ(found, "");
            EXPECT_EQ(Raised([&] { Define(c.name, "ext_none", 0, {}); }), "Error defining an external function.");
            continue;
        }
        ASSERT_NE(found, "");
        EXPECT_EQ(fs::canonical(found), fs::canonical(Program() + c.file));
    }
    const double none = Define("sub/calcoli.dll", "ext_none", 0, {});
    EXPECT_EQ(double(CallExternal(none, {})), 42);
    EXPECT_EQ(fs::canonical(DLL_GetEntry(int32_t(none))->path), fs::canonical(Program() + "sub/calcoli.so"));
}

TEST_F(ExternalFunctionsTest, NamesThatLeaveTheFoldersAreRefused) {
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Root() + "/outside.so");
    fs::create_symlink(Root() + "/outside.so", Program() + "linked.so");
    fs::create_directories(Program() + "sub");
    for (const char* name : {"linked.so", "sub/../../outside.so", "../outside.so"}) {
        EXPECT_EQ(Raised([&] { Define(name, "ext_none", 0, {}); }), "Error defining an external function.") << name;
        EXPECT_EQ(DLL_ProgramFile(name), "") << name;
    }
    EXPECT_TRUE(Logged("refused"));
}

// What a game wrote or downloaded into its save area never becomes code it
// runs: a real library there is not loaded, under its own name, a variant
// name or the options file's list; the program folder's copy is.
TEST_F(ExternalFunctionsTest, TheSaveAreaIsNeverSearchedForLibraries) {
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Save() + "native.so");
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Save() + "only_saved.so");
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Save() + "saved_x64.so");
    for (const char* name : {"only_saved.so", "saved.so"}) {
        EXPECT_EQ(Raised([&] { Define(name, "ext_none", 0, {}); }), "Error defining an external function.") << name;
        EXPECT_EQ(DLL_ProgramFile(name), "") << name;
    }
    EXPECT_EQ(Extension_PreGraphicsInit("only_saved.so", "PreGraphicsInitialisation", "x"), -1);
    EXPECT_EQ(DLL_Count(), 0);
    // The same name in both places: the program folder's is the one loaded.
    double none = Define("native.so", "ext_none", 0, {});
    const std::string& path = DLL_GetEntry(int32_t(none))->path;
    EXPECT_EQ(fs::canonical(path), fs::canonical(Program() + "native.so")) << path;
    EXPECT_FALSE(Logged(fs::canonical(Save()).string())) << "nothing of the save area was even tried";
}

// A save area that lies inside the program folder is still the save area.
TEST_F(ExternalFunctionsTest, ASaveAreaInsideTheProgramFolderIsStillRefused) {
    fs::create_directories(Program() + "saves");
    fs::copy_file(EXT_TEST_NATIVE_LIBRARY, Program() + "saves/inner.so");
    std::string previous = Save();
    Save() = Program() + "saves/";
    EXPECT_EQ(Raised([&] { Define("saves/inner.so", "ext_none", 0, {}); }), "Error defining an external function.");
    Save() = previous;
    // The same file is loaded once the save area is elsewhere again.
    EXPECT_GE(double(Define("saves/inner.so", "ext_none", 0, {})), 0);
}

TEST_F(ExternalFunctionsTest, TheOptionsFilesLibraryIsTheFirstOfItsListTheFoldersHold) {
    WriteFile(Program() + "broken.so", "not a library");
    // Names outside the folders and missing ones are passed over; nothing holds them.
    EXPECT_EQ(Extension_PreGraphicsInit("../native.so||/usr/lib/none.so|missing.so", "PreGraphicsInitialisation", "a"), -1);
    EXPECT_TRUE(Logged("Failed to initialized extension, tried files: ../native.so||/usr/lib/none.so|missing.so.\n"));
    // The first one present is the one used, even when it does not load.
    EXPECT_EQ(Extension_PreGraphicsInit("missing.so|broken.so|native.so", "PreGraphicsInitialisation", "b"), -1);
    EXPECT_EQ(Extension_PreGraphicsInit("missing.so||native.so", "PreGraphicsInitialisation", "from options"), 0);
    double seen = Define("native.so", "ext_pregraphics", 1, {});
    EXPECT_STREQ(CallExternal(seen, {}).CStrOrEmpty(), "from options");
    EXPECT_EQ(Extension_CallFileFunction("native.so", "not_exported", "x"), -1);
}

TEST(DllInspectFile, TellsWhatIsWrongWithTheFile) {
    fs::path folder = fs::temp_directory_path() / ("dll_inspect_" + std::to_string(getpid()));
    fs::create_directories(folder);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream((folder / name).string(), std::ios::binary) << bytes;
        return (folder / name).string();
    };
    std::string pe = "MZ" + std::string(100, '\0');
    EXPECT_EQ(DLL_InspectFile((folder / "none").c_str()), "File doesn't exist.");
    EXPECT_EQ(DLL_InspectFile(folder.c_str()), "Path points to a directory, not a file.");
    EXPECT_EQ(DLL_InspectFile(write("empty", "").c_str()), "The file is empty.");
    EXPECT_EQ(DLL_InspectFile(write("pe", pe).c_str()),
              "The file is not a valid shared library (expected an ELF signature, got 0x4d5a0000). Looks like a "
              "Windows binary (DLL).");
    EXPECT_EQ(DLL_InspectFile(EXT_TEST_NATIVE_LIBRARY), "");
    fs::remove_all(folder);
}

}  // namespace
