#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "runtime/core/value.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/file_services.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/script/builtin_registry.h"

namespace {

using FileSystemBuiltinsTest = FileBuiltinsFixture;

TEST_F(FileSystemBuiltinsTest, RegistersInTheModuleOrder) {
    const char* names[] = {"file_bin_open",     "file_bin_write_byte", "file_text_open_from_string",
                           "file_text_writeln", "file_exists",         "environment_get_variable"};
    int positions[] = {0, 7, 8, 20, 21, 40};
    int first = Code_Function_FindBuiltin(names[0]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Code_Function_FindBuiltin(names[i]), first + positions[i]) << names[i];
}

TEST_F(FileSystemBuiltinsTest, ExistenceDeletionRenamingAndCopies) {
    WriteFile(Program() + "shipped.txt", "p");
    EXPECT_EQ(Number("file_exists", {Text("shipped.txt")}), 1);
    EXPECT_EQ(Number("file_delete", {Text("shipped.txt")}), 0);
    EXPECT_TRUE(Exists(Program() + "shipped.txt"));
    EXPECT_EQ(Number("file_rename", {Text("shipped.txt"), Text("x.txt")}), 0);

    EXPECT_EQ(Number("file_copy", {Text("shipped.txt"), Text("copy/c.txt")}), 0);
    EXPECT_EQ(ReadFile(Save() + "copy/c.txt"), "p");
    EXPECT_EQ(Number("file_rename", {Text("copy/c.txt"), Text("d.txt")}), 1);
    EXPECT_EQ(ReadFile(Save() + "d.txt"), "p");
    EXPECT_EQ(Number("file_delete", {Text("d.txt")}), 1);
    EXPECT_EQ(Number("file_exists", {Text("d.txt")}), 0);
    EXPECT_EQ(Number("file_copy", {Text("none.txt"), Text("e.txt")}), -1);
    EXPECT_EQ(Console().back(), "Unable to open source file none.txt\n");

    EXPECT_EQ(Number("directory_create", {Text("a\\b\\")}), 1);
    EXPECT_EQ(Number("directory_exists", {Text("a/b")}), 1);
    Call("directory_destroy", {Text("a")});
    EXPECT_EQ(Number("directory_exists", {Text("a")}), 0);
    WriteFile(Save() + "kept.txt", "k");
    Call("directory_destroy", {Text(".")});  // never the save area itself
    EXPECT_TRUE(Exists(Save() + "kept.txt"));

    WriteFile(Save() + "ro.txt", "r");
    chmod((Save() + "ro.txt").c_str(), 0444);
    // Permissions mean nothing to a superuser; only check when they hold.
    if (access((Save() + "ro.txt").c_str(), W_OK) != 0) {
        EXPECT_EQ(Number("file_attributes", {Text("ro.txt"), RValue(3)}), 1);
    }
}

TEST_F(FileSystemBuiltinsTest, Searches) {
    WriteFile(Save() + "same.dat", "1");
    WriteFile(Program() + "same.dat", "2");
    std::filesystem::create_directories(Program() + "dir.dat");
    std::vector<std::string> names;
    for (std::string name = String("file_find_first", {Text("*.dat"), RValue(0)}); !name.empty();
         name = String("file_find_next", {}))
        names.push_back(name);
    EXPECT_EQ(names, std::vector<std::string>{"same.dat"});
    EXPECT_EQ(String("file_find_next", {}), "");
    EXPECT_EQ(String("file_find_first", {Text("*.dat"), RValue(16)}), "same.dat");
    EXPECT_EQ(String("file_find_next", {}), "dir.dat");
    Call("file_find_close", {});
    EXPECT_EQ(String("file_find_next", {}), "");
}

// Masks as programs write them: '*' and '?' are the only wildcards, brackets
// and other characters stand for themselves, letters match in either case,
// and each folder's names come sorted.
TEST_F(FileSystemBuiltinsTest, MasksMatchAsProgramsWriteThem) {
    for (const char* name : {"b.txt", "a.txt", "A2.TXT", "save[1].dat", "save1.dat", "notes", "ab.txt.bak"})
        WriteFile(Save() + name, "x");
    std::filesystem::create_directories(Save() + "sub");
    WriteFile(Save() + "sub/in.txt", "x");
    WriteFile(Program() + "c.txt", "x");
    struct Case {
        const char* mask;
        std::vector<std::string> names;
    } cases[] = {
        {"*.txt", {"A2.TXT", "a.txt", "b.txt", "c.txt"}},
        {"?.txt", {"a.txt", "b.txt", "c.txt"}},
        {"a*", {"A2.TXT", "a.txt", "ab.txt.bak"}},
        {"save[1].dat", {"save[1].dat"}},
        {"*.*", {"A2.TXT", "a.txt", "ab.txt.bak", "b.txt", "notes", "save1.dat", "save[1].dat", "c.txt"}},
        {"sub/*.txt", {"in.txt"}},
        {"notes", {"notes"}},
        {"*.png", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (std::string name = String("file_find_first", {Text(c.mask), RValue(0)}); !name.empty();
             name = String("file_find_next", {}))
            names.push_back(name);
        Call("file_find_close", {});
        EXPECT_EQ(names, c.names) << c.mask;
    }
}

TEST_F(FileSystemBuiltinsTest, FileNames) {
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        std::string expected;
    } cases[] = {
        {"filename_name", {Text("C:\\x\\y.txt")}, "y.txt"},
        {"filename_name", {Text("plain")}, "plain"},
        {"filename_path", {Text("C:\\x\\y.txt")}, "C:\\x\\"},
        {"filename_dir", {Text("C:\\x\\y.txt")}, "C:\\x"},
        {"filename_drive", {Text("C:\\x\\y.txt")}, "C:"},
        {"filename_drive", {Text("/x/y.txt")}, ""},
        {"filename_path", {Text("")}, ""},
        {"filename_path", {Text("nowhere.txt")}, ""},
        {"filename_ext", {Text("a.d/file")}, ".d/file"},
        {"filename_change_ext", {Text("a.txt"), Text(".png")}, "a.png"},
        {"filename_change_ext", {Text("a"), Text("png")}, "a.png"},
        {"filename_change_ext", {Text("a.txt"), Text("png")}, "apng"},
        {"filename_change_ext", {Text("a"), Text("")}, "a"},
        {"parameter_string", {RValue(-1)}, ""},
    };
    for (Case& c : cases) EXPECT_EQ(String(c.builtin, c.args), c.expected) << c.builtin;
    WriteFile(Save() + "found.txt", "f");
    EXPECT_EQ(String("filename_path", {Text("found.txt")}), Save());
    EXPECT_EQ(String("filename_dir", {Text("found.txt")}), Save().substr(0, Save().size() - 1));

    static const char* arguments[] = {"prog", "-x"};
    FileServices previous = g_FileServices;
    g_FileServices.parameterCount = [] { return 2; };
    g_FileServices.parameter = [](int i) { return arguments[i]; };
    EXPECT_EQ(Number("parameter_count", {}), 2);
    EXPECT_EQ(String("parameter_string", {RValue(1)}), "-x");
    EXPECT_EQ(String("parameter_string", {RValue(2)}), "");
    g_FileServices = previous;
    setenv("IO_TEST_VARIABLE", "v", 1);
    EXPECT_EQ(String("environment_get_variable", {Text("IO_TEST_VARIABLE")}), "v");
    EXPECT_EQ(String("environment_get_variable", {Text("IO_TEST_UNSET_VARIABLE")}), "");
}

}  // namespace

namespace {

// Links already in the save area or the program folder, planted by someone
// else: none of them may carry a program's reads, writes or deletes out.
TEST_F(FileSystemBuiltinsTest, LinksNeverLeadOutOfTheSandbox) {
    std::string outside = Root() + "/outside/";
    WriteFile(outside + "secret.txt", "s");
    std::filesystem::create_directory_symlink(outside, Save() + "out");
    std::filesystem::create_directory_symlink(outside, Program() + "shipped");
    std::filesystem::create_symlink(outside + "secret.txt", Save() + "file_link.txt");
    std::filesystem::create_symlink(outside + "made.txt", Save() + "dangling.txt");
    std::filesystem::create_symlink(outside + "secret.txt", Program() + "shipped_link.txt");
    std::filesystem::create_symlink(Save() + "real.txt", Save() + "inside_link.txt");
    std::filesystem::create_directories(Save() + "real");
    std::filesystem::create_directory_symlink(Save() + "real", Save() + "alias");

    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {"file_exists", {Text("out/secret.txt")}, 0},
        {"file_exists", {Text("shipped/secret.txt")}, 0},
        {"file_exists", {Text("file_link.txt")}, 0},
        {"file_exists", {Text("shipped_link.txt")}, 0},
        {"file_delete", {Text("out/secret.txt")}, 0},
        {"file_rename", {Text("out/secret.txt"), Text("mine.txt")}, 0},
        {"file_copy", {Text("out/secret.txt"), Text("mine.txt")}, -1},
        {"file_copy", {Text("real.txt"), Text("out/copied.txt")}, -1},
        {"file_copy", {Text("real.txt"), Text("dangling.txt")}, -1},
        {"directory_exists", {Text("out")}, 0},
        {"directory_create", {Text("out/new")}, 0},
        {"file_text_open_read", {Text("out/secret.txt")}, -1},
        {"file_text_open_write", {Text("out/written.txt")}, -1},
        {"file_text_open_write", {Text("dangling.txt")}, -1},
        // A link that stays inside the save area is a folder like any other.
        {"file_copy", {Text("real.txt"), Text("alias/copied.txt")}, 0},
        {"file_exists", {Text("alias/copied.txt")}, 1},
        {"file_exists", {Text("inside_link.txt")}, 1},
    };
    WriteFile(Save() + "real.txt", "r");
    for (Case& c : cases) EXPECT_EQ(Number(c.builtin, c.args), c.expected) << c.builtin << " " << c.args[0].CStrOrEmpty();
    Call("directory_destroy", {Text("out")});
    Call("directory_destroy", {Text("out/")});
    Call("directory_destroy", {Text("..")});
    Call("directory_destroy", {Text(Save().c_str())});
    Call("directory_destroy", {Text((Save() + "real/..").c_str())});
    EXPECT_EQ(ReadFile(outside + "secret.txt"), "s");
    EXPECT_FALSE(Exists(outside + "made.txt"));
    EXPECT_FALSE(Exists(outside + "written.txt"));
    EXPECT_FALSE(Exists(outside + "copied.txt"));
    EXPECT_TRUE(Exists(Save() + "real.txt"));
    EXPECT_EQ(ReadFile(Save() + "real/copied.txt"), "r");
    Call("directory_destroy", {Text("real")});
    EXPECT_FALSE(Exists(Save() + "real"));
}

// Hostile names cost no more than fair ones: a name of tens of thousands of
// parts is refused outright, a deep but fair one is made without recursion.
TEST_F(FileSystemBuiltinsTest, NamesAreBoundedAndFoldersMadeWithoutRecursion) {
    std::string huge;
    for (int i = 0; i < 40000; ++i) huge += "a/";
    EXPECT_EQ(Number("directory_create", {Text(huge.c_str())}), 0);
    EXPECT_EQ(Number("file_exists", {Text(huge.c_str())}), 0);
    EXPECT_EQ(Number("file_copy", {Text("x"), Text(huge.c_str())}), -1);
    EXPECT_FALSE(Exists(Save() + "a"));

    std::string deep;
    for (int i = 0; i < 500; ++i) deep += "b\\";
    EXPECT_EQ(Number("directory_create", {Text(deep.c_str())}), 1);
    EXPECT_EQ(Number("directory_exists", {Text(deep.c_str())}), 1);
    Call("directory_destroy", {Text("b")});
    EXPECT_FALSE(Exists(Save() + "b"));
}

}  // namespace

namespace {

// A pipe left in the save area under a file's name must not stall the game:
// opening one for reading or writing waits for the other end for ever.
TEST_F(FileSystemBuiltinsTest, PipesAreNeitherReadNorWritten) {
    ASSERT_EQ(mkfifo((Save() + "pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(Number("file_exists", {Text("pipe.txt")}), 0);
    EXPECT_EQ(Number("file_text_open_read", {Text("pipe.txt")}), -1);
    EXPECT_EQ(Number("file_copy", {Text("pipe.txt"), Text("copy.txt")}), -1);
    WriteFile(Save() + "real.txt", "r");
    EXPECT_EQ(Number("file_copy", {Text("real.txt"), Text("pipe.txt")}), -1);
    RValue out = Call("file_text_open_write", {Text("pipe.txt")});
    Call("file_text_write_string", {out, Text("x")});
    Call("file_text_close", {out});
    EXPECT_FALSE(LoadSave_WriteSaveFile("pipe.txt", "x", 1));
    int64_t size = 0;
    EXPECT_EQ(LoadSave_ReadSaveFile("pipe.txt", &size), nullptr);
}

}  // namespace
