#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

#include "runtime/io/ini_builtins.h"
#include "runtime/io/ini_file.h"
#include "runtime/io/tests/io_fixture.h"

namespace {

// The builtins over the sandbox's INI storage: files read from the save area
// or the program folder, written into the save area.
class IniBuiltinsTest : public FileBuiltinsFixture {
public:
    void SetUp() override {
        FileBuiltinsFixture::SetUp();
        m_previousStorage = IniFile_SetStorage({nullptr, nullptr});
        LoadSave_InstallIniStorage();
    }
    void TearDown() override {
        IniFile_SetStorage(m_previousStorage);
        FileBuiltinsFixture::TearDown();
    }

private:
    IniStorage m_previousStorage{};
};

TEST_F(IniBuiltinsTest, RegistersAfterTheFileSystemBuiltins) {
    int first = Code_Function_FindBuiltin("environment_get_variable");
    const char* names[] = {"ini_open_from_string", "ini_open",           "ini_close",      "ini_read_string",
                           "ini_read_real",        "ini_write_string",   "ini_write_real", "ini_key_exists",
                           "ini_section_exists",   "ini_key_delete",     "ini_section_delete"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Code_Function_FindBuiltin(names[i]), first + 1 + i) << names[i];
}

TEST_F(IniBuiltinsTest, ReadsWhatTheParserKeeps) {
    Call("ini_open_from_string", {Text("stray=1\n; note\n[s]\n# c\nkey = v ; tail\nempty=\nquoted=\"\"\n"
                                       "single='a b' rest\n[d]\nx=1\n[d]\ny=2\n")});
    struct Case {
        const char* section;
        const char* key;
        double exists;
        const char* text;
    } cases[] = {
        {"s", "key", 1, "v"}, {"s", "empty", 0, "dflt"}, {"s", "quoted", 1, ""}, {"s", "single", 1, "a b"},
        {"", "stray", 0, "dflt"}, {"d", "y", 1, "2"},      {"d", "x", 0, "dflt"}, {"S", "key", 0, "dflt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number("ini_key_exists", {Text(c.section), Text(c.key)}), c.exists) << c.key;
        EXPECT_EQ(String("ini_read_string", {Text(c.section), Text(c.key), Text("dflt")}), c.text) << c.key;
    }
    // Deleting the later of two sections of one name uncovers the earlier.
    Call("ini_section_delete", {Text("d")});
    EXPECT_EQ(String("ini_read_string", {Text("d"), Text("x"), Text("")}), "1");
    EXPECT_EQ(Number("ini_section_exists", {Text("d")}), 1);
}

TEST_F(IniBuiltinsTest, NumbersAndDefaults) {
    Call("ini_open_from_string", {Text("[n]\nword=abc\nlead=  7x\n")});
    EXPECT_EQ(String("ini_read_string", {Text("n"), Text("none"), RValue(3.0)}), "3");
    EXPECT_EQ(String("ini_read_string", {Text("n"), Text("none"), RValue(0.5)}), "0.50");
    EXPECT_EQ(Number("ini_read_real", {Text("n"), Text("none"), RValue(9.0)}), 9);
    EXPECT_EQ(Number("ini_read_real", {Text("n"), Text("word"), RValue(9.0)}), 0);
    Call("ini_write_real", {Text("n"), Text("r"), RValue(2.5)});
    EXPECT_EQ(String("ini_read_string", {Text("n"), Text("r"), Text("")}), "2.500000");
    EXPECT_EQ(Number("ini_read_real", {Text("n"), Text("r"), RValue(0.0)}), 2.5);
    Call("ini_write_string", {Text("n"), Text("w"), RValue(4.0)});
    EXPECT_EQ(String("ini_read_string", {Text("n"), Text("w"), Text("")}), "4");
    EXPECT_EQ(Fast_IniReadReal("n", "r", 0), 2.5);
    Fast_IniWriteReal("n", "f", 1);
    EXPECT_EQ(String("ini_read_string", {Text("n"), Text("f"), Text("")}), "1.000000");
}

TEST_F(IniBuiltinsTest, CloseWritesTheChangedFileInItsOrderInQuotes) {
    WriteFile(Program() + "cfg.ini", "[a]\nk1=1\nk2=2\n[b]\nk3=3\n");
    Call("ini_open", {Text("cfg.ini")});
    Call("ini_write_string", {Text("a"), Text("k1"), Text("one")});
    std::string expected = "[a]\r\nk1=\"one\"\r\nk2=\"2\"\r\n[b]\r\nk3=\"3\"\r\n";
    EXPECT_EQ(String("ini_close", {}), expected);
    EXPECT_EQ(ReadFile(Save() + "cfg.ini"), expected);
    EXPECT_EQ(ReadFile(Program() + "cfg.ini"), "[a]\nk1=1\nk2=2\n[b]\nk3=3\n");
    // Reopened, the save area's copy shadows the program folder's.
    Call("ini_open", {Text("cfg.ini")});
    EXPECT_EQ(String("ini_read_string", {Text("a"), Text("k1"), Text("")}), "one");
    Call("ini_close", {});
    EXPECT_EQ(String("ini_close", {}), "");
}

TEST_F(IniBuiltinsTest, WritesOnlyWhenChangedNamedAndAsked) {
    // Unchanged: closing writes nothing.
    WriteFile(Program() + "same.ini", "[a]\nk=1\n");
    Call("ini_open", {Text("same.ini")});
    Call("ini_close", {});
    EXPECT_FALSE(Exists(Save() + "same.ini"));

    // Opened from a string: never written.
    Call("ini_open_from_string", {Text("[a]\nk=1\n")});
    Call("ini_write_string", {Text("a"), Text("k"), Text("2")});
    EXPECT_EQ(String("ini_close", {}), "[a]\r\nk=\"2\"\r\n");

    // The flush command writes at once and stores nothing; an empty name keeps the file open.
    Call("ini_open", {Text("dir/new.ini")});
    Call("ini_write_string", {Text("x"), Text("y"), Text("z")});
    Call("ini_open", {Text("")});
    Call("ini_write_string", {Text("SYSTEM_COMMAND"), Text("INI_FILE_FLUSH"), Text("NOW")});
    EXPECT_EQ(ReadFile(Save() + "dir/new.ini"), "[x]\r\ny=\"z\"\r\n");
    EXPECT_EQ(Number("ini_key_exists", {Text("SYSTEM_COMMAND"), Text("INI_FILE_FLUSH")}), 0);

    // Opening another file writes back the one open; a file still open at shutdown is not written.
    Call("ini_write_string", {Text("x"), Text("y"), Text("later")});
    Call("ini_open", {Text("other.ini")});
    EXPECT_EQ(ReadFile(Save() + "dir/new.ini"), "[x]\r\ny=\"later\"\r\n");
    Call("ini_write_string", {Text("o"), Text("p"), Text("q")});
    IniFunctions_Shutdown();
    EXPECT_FALSE(Exists(Save() + "other.ini"));
}

TEST_F(IniBuiltinsTest, WritesWithQuotesAndEqualsReadBackCut) {
    Call("ini_open", {Text("cut.ini")});
    Call("ini_write_string", {Text("s"), Text("k"), Text("say \"hi\"")});
    Call("ini_write_string", {Text("s"), Text("a=b"), Text("c")});
    Call("ini_close", {});
    Call("ini_open", {Text("cut.ini")});
    EXPECT_EQ(String("ini_read_string", {Text("s"), Text("k"), Text("")}), "say ");
    EXPECT_EQ(String("ini_read_string", {Text("s"), Text("a"), Text("")}), "b=\"c\"");
}

TEST_F(IniBuiltinsTest, WithoutAnOpenFileEachFamilyReports) {
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"ini_read_string", {Text("s"), Text("k"), Text("")}, "Trying to read from undefined INI file"},
        {"ini_read_real", {Text("s"), Text("k"), RValue(1.0)}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {Text("s"), Text("k")}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {Text("s")}, "Trying to read from undefined INI file"},
        {"ini_write_string", {Text("s"), Text("k"), Text("v")}, "Trying to write to undefined INI file"},
        {"ini_write_real", {Text("s"), Text("k"), RValue(1.0)}, "Trying to write to undefined INI file"},
        {"ini_key_delete", {Text("s"), Text("k")}, "Trying to change undefined INI file"},
        {"ini_section_delete", {Text("s")}, "Trying to change undefined INI file"},
    };
    for (Case& c : cases) EXPECT_EQ(Raised([&] { Call(c.builtin, c.args); }), c.message) << c.builtin;
    EXPECT_EQ(Raised([] { Fast_IniWriteReal("s", "k", 1); }), "Trying to write to undefined INI file");
}

// A file closed is kept for the next open of its name only while the file on
// disk is the one read or written: whatever happened to it in between is read
// as a fresh open reads it. Each case runs once at once after the close, while
// the file has just changed and cannot be told apart by its times alone, and
// once after the file was left alone for longer than a clock tick.
TEST_F(IniBuiltinsTest, AKeptFileIsReadAgainWhenAnythingChangedIt) {
    const std::string path = Save() + "k.ini";
    // What the close below writes, as a value 1 byte long: the changes keep its size.
    const auto written = [](const char* value) { return std::string("[a]\r\nk=\"") + value + "\"\r\n"; };
    struct Case {
        const char* name;
        std::function<void()> between;
        const char* open;  // the name opened after the change
        const char* expected;
    } cases[] = {
        {"written in place, same size", [&] { WriteFile(path, written("2")); }, "k.ini", "2"},
        {"deleted", [&] { std::remove(path.c_str()); }, "k.ini", "none"},
        {"replaced by a rename",
         [&] {
             WriteFile(path + ".new", written("3"));
             std::rename((path + ".new").c_str(), path.c_str());
         },
         "k.ini", "3"},
        {"another path", [&] { WriteFile(Save() + "o.ini", written("4")); }, "o.ini", "4"},
        {"a text opened, then the file written",
         [&] {
             Call("ini_open_from_string", {Text("[a]\nk=5\n")});
             EXPECT_EQ(String("ini_read_string", {Text("a"), Text("k"), Text("none")}), "5");
             Call("ini_close", {});
             WriteFile(path, written("6"));
         },
         "k.ini", "6"},
        {"a write that failed",
         [&] {
             Call("ini_open", {Text("k.ini")});
             Call("ini_write_string", {Text("a"), Text("k"), Text("7")});
             LoadSave_SetRenameForTests([](const char*, const char*) { return -1; });
             Call("ini_close", {});
             LoadSave_SetRenameForTests(nullptr);
         },
         "k.ini", "1"},
    };
    for (bool settled : {false, true}) {
        for (const Case& c : cases) {
            IniFunctions_Shutdown();  // each case from a first open
            std::remove((Save() + "o.ini").c_str());
            Call("ini_open", {Text("k.ini")});
            Call("ini_write_string", {Text("a"), Text("k"), Text("1")});
            Call("ini_close", {});
            ASSERT_EQ(ReadFile(path), written("1"));
            if (settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                // Opened and closed unchanged: kept, and now seen as left alone.
                Call("ini_open", {Text("k.ini")});
                EXPECT_EQ(String("ini_read_string", {Text("a"), Text("k"), Text("none")}), "1") << c.name;
                Call("ini_close", {});
            }
            c.between();
            Call("ini_open", {Text(c.open)});
            EXPECT_EQ(String("ini_read_string", {Text("a"), Text("k"), Text("none")}), c.expected)
                << c.name << (settled ? ", settled" : ", at once");
            Call("ini_close", {});
            std::remove(path.c_str());
        }
    }
}

// The mark a program stamps every step: opened again while the file is the
// one it wrote, the file is neither read nor parsed again, and what it holds
// is byte for byte what a fresh reading gives.
TEST_F(IniBuiltinsTest, AFileOpenedAgainAsItWasLeftIsNotReadAgain) {
    static IniStorage real;
    static int reads;
    real = IniFile_SetStorage({nullptr, nullptr});
    reads = 0;
    const auto countedRead = [](const char* name, std::string& text) {
        ++reads;
        return real.read(name, text);
    };
    IniFile_SetStorage({countedRead, real.write, real.holdsLast});
    for (const char* value : {"1", "1", "2", "2"}) {
        Call("ini_open", {Text("mark.ini")});
        Call("ini_write_string", {Text("s"), Text("k"), Text("say \"hi\"")});
        Call("ini_write_string", {Text("s"), Text("n"), Text(value)});
        Call("ini_close", {});
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(ReadFile(Save() + "mark.ini"), "[s]\r\nk=\"say \"hi\"\"\r\nn=\"2\"\r\n");
    // The text written back reads back cut at its quote, kept or read afresh.
    Call("ini_open", {Text("mark.ini")});
    EXPECT_EQ(String("ini_read_string", {Text("s"), Text("k"), Text("")}), "say ");
    Call("ini_close", {});
    EXPECT_EQ(reads, 1);
    IniFile_SetStorage(real);
}

// Hostile files: deep brackets, a header never closed, binary bytes and a
// million keys open without fault and keep what parses.
TEST_F(IniBuiltinsTest, HostileTextOpensWithoutFault) {
    std::string nested(200000, '[');
    std::string many = "[s]\n";
    for (int i = 0; i < 100000; ++i) many += "k=" + std::to_string(i) + "\n";
    std::string binary("[b]\nk=\xff\xfe\x00z\n[open", 16);
    for (const std::string& text : {nested, many, binary}) {
        WriteFile(Save() + "h.ini", text);
        Call("ini_open", {Text("h.ini")});
        Call("ini_close", {});
    }
    WriteFile(Save() + "h.ini", many);
    Call("ini_open", {Text("h.ini")});
    EXPECT_EQ(String("ini_read_string", {Text("s"), Text("k"), Text("")}), "99999");
    Call("ini_close", {});
}

}  // namespace
