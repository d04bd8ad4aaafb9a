#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/core/memory_manager.h"
#include "runtime/io/tests/io_fixture.h"

namespace {

using LoadSaveTest = IoSandboxTest;

TEST_F(LoadSaveTest, ResolvesNamesIntoTheTwoFolders) {
    std::string outside = Root() + "/elsewhere/x.txt";
    struct Case {
        std::string name, read, save;
    } cases[] = {
        {"a.txt", Program() + "a.txt", Save() + "a.txt"},
        {"sub\\b.txt", Program() + "sub/b.txt", Save() + "sub/b.txt"},
        {"./sub/../c.txt", Program() + "c.txt", Save() + "c.txt"},
        {Program() + "d.txt", Program() + "d.txt", Save() + "d.txt"},
        {Save() + "e.txt", "", Save() + "e.txt"},
        {"../escape.txt", "", ""},
        {"../../../etc/passwd", "", ""},
        {outside, "", ""},
        // Shares the program folder's first letters but lies beside it.
        {Root() + "/program2/f.txt", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadSave_ReadPath(c.name.c_str()), c.read);
        EXPECT_EQ(LoadSave_SavePath(c.name.c_str()), c.save);
    }
}

TEST_F(LoadSaveTest, WorkingFolderInsideTheProgramFolderKeepsPaths) {
    std::filesystem::create_directories(Program() + "data");
    std::filesystem::current_path(Program() + "data");
    EXPECT_EQ(LoadSave_ReadPath("a.txt"), Program() + "data/a.txt");
    EXPECT_EQ(LoadSave_SavePath("a.txt"), Save() + "a.txt");
}

// Started from a folder that holds the program folder (a project's root),
// the program's own files keep their names in the save area.
TEST_F(LoadSaveTest, AProgramFolderBelowTheWorkingFolderMapsItsOwnFiles) {
    std::filesystem::current_path(Root());
    EXPECT_EQ(LoadSave_SavePath((Program() + "code.txt").c_str()), Save() + "code.txt");
    EXPECT_EQ(LoadSave_SavePath((Program() + "sub/g.txt").c_str()), Save() + "sub/g.txt");
    EXPECT_EQ(LoadSave_SavePath("beside.txt"), Save() + "beside.txt");
}

TEST_F(LoadSaveTest, ASaveAreaBelowTheWorkingFolderResolvesOnce) {
    std::filesystem::current_path(Root());
    std::string once = LoadSave_SavePath("f.txt");
    EXPECT_EQ(once, Save() + "f.txt");
    EXPECT_EQ(LoadSave_SavePath(once.c_str()), once);
}

TEST_F(LoadSaveTest, RefusalsWhitelistsAndSandboxOff) {
    std::string outside = Root() + "/elsewhere/Chosen.TXT";
    EXPECT_EQ(LoadSave_SavePath(outside.c_str()), "");
    ASSERT_FALSE(Console().empty());
    EXPECT_EQ(Console().back(), "Error! not allowing file operation with filename '" + outside + "'.\n");

    // A file chosen in a save dialog matches in any letter case, and the file
    // written is the one chosen: here the other spelling names another file.
    Whitelist_Add(&chosenSaveFiles, (Root() + "/ELSEWHERE/chosen.txt").c_str(), false);
    EXPECT_EQ(LoadSave_SavePath(outside.c_str()), Root() + "/ELSEWHERE/chosen.txt");
    EXPECT_EQ(LoadSave_ReadPath(outside.c_str()), "");

    // A whitelisted folder accepts what lies below it, in its letter case only.
    Whitelist_Add(&chosenOpenFiles, (Root() + "/ext/").c_str(), true);
    EXPECT_EQ(LoadSave_ReadPath((Root() + "/ext/deep/f").c_str()), Root() + "/ext/deep/f");
    EXPECT_EQ(LoadSave_ReadPath((Root() + "/EXT/f").c_str()), "");

    // A chosen save path inside the game folder is still redirected, with a warning.
    Whitelist_Add(&chosenSaveFiles, (Program() + "in.txt").c_str(), false);
    EXPECT_EQ(LoadSave_SavePath((Program() + "in.txt").c_str()), Save() + "in.txt");
    EXPECT_EQ(Console().back(), "Warning! Save location - redirected to: '" + Save() + "in.txt'\n");

    LoadSave_SetSandboxOff(true);
    std::string other = Root() + "/other/f";
    EXPECT_EQ(LoadSave_ReadPath(other.c_str()), other);
    EXPECT_EQ(LoadSave_SavePath(other.c_str()), other);
}

// A link put in place of a chosen file, or of a folder on its way, after the
// choice never carries a later read or write elsewhere; a link the user chose
// is followed to where it led when chosen.
TEST_F(LoadSaveTest, ChosenPathsKeepWhereTheyLedWhenChosen) {
    namespace fs = std::filesystem;
    const std::string docs = Root() + "/docs/";
    const std::string secret = Root() + "/secret.txt";
    fs::create_directories(docs);
    std::ofstream(secret) << "s";
    std::ofstream(docs + "real.txt") << "r";

    Whitelist_Add(&chosenSaveFiles, (docs + "out.txt").c_str(), false);
    EXPECT_EQ(LoadSave_SavePath((docs + "out.txt").c_str()), docs + "out.txt");
    ASSERT_TRUE(LoadSave_WriteSaveFile((docs + "out.txt").c_str(), "abc", 3));
    EXPECT_EQ(LoadSave_SavePath((docs + "out.txt").c_str()), docs + "out.txt");
    fs::remove(docs + "out.txt");
    fs::create_symlink(secret, docs + "out.txt");
    EXPECT_EQ(LoadSave_SavePath((docs + "out.txt").c_str()), "");
    EXPECT_FALSE(LoadSave_WriteSaveFile((docs + "out.txt").c_str(), "x", 1));
    std::ifstream kept(secret);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "s");

    fs::create_symlink(docs + "real.txt", docs + "in.txt");
    Whitelist_Add(&chosenOpenFiles, (docs + "in.txt").c_str(), false);
    EXPECT_EQ(LoadSave_ReadPath((docs + "in.txt").c_str()), docs + "real.txt");
    fs::remove(docs + "in.txt");
    fs::create_symlink(secret, docs + "in.txt");
    EXPECT_EQ(LoadSave_ReadPath((docs + "in.txt").c_str()), "");

    // The folder of a chosen file swapped for a link elsewhere.
    Whitelist_Add(&chosenOpenFiles, (docs + "real.txt").c_str(), false);
    EXPECT_EQ(LoadSave_ReadPath((docs + "real.txt").c_str()), docs + "real.txt");
    fs::rename(docs, Root() + "/moved");
    fs::create_directories(Root() + "/fake");
    std::ofstream(Root() + "/fake/real.txt") << "f";
    fs::create_directory_symlink(Root() + "/fake", Root() + "/docs");
    EXPECT_EQ(LoadSave_ReadPath((docs + "real.txt").c_str()), "");

    // Below a chosen folder, a link leading out of it is refused.
    fs::create_directories(Root() + "/ext");
    fs::create_directory_symlink(Root() + "/fake", Root() + "/ext/out");
    Whitelist_Add(&chosenOpenFiles, (Root() + "/ext/").c_str(), true);
    EXPECT_EQ(LoadSave_ReadPath((Root() + "/ext/a.txt").c_str()), Root() + "/ext/a.txt");
    EXPECT_EQ(LoadSave_ReadPath((Root() + "/ext/out/real.txt").c_str()), "");
}

TEST_F(LoadSaveTest, ResolversIntoCallerAreas) {
    char out[16];
    EXPECT_EQ(LoadSave_ResolveReadPath(out, sizeof out, nullptr), -1);
    EXPECT_EQ(LoadSave_ResolveSavePath(out, sizeof out, ""), -1);
    std::memset(out, 'x', sizeof out);
    // Too long for the area: refused, never written past it.
    EXPECT_EQ(LoadSave_ResolveReadPath(out, sizeof out, "a.txt"), 0);
    EXPECT_STREQ(out, "");
    char wide[1024];
    EXPECT_EQ(LoadSave_ResolveSavePath(wide, sizeof wide, "a.txt"), 0);
    EXPECT_EQ(std::string(wide), Save() + "a.txt");
}

TEST_F(LoadSaveTest, WholeFilesThroughBothSides) {
    WriteFile(Program() + "empty.txt", "");
    int64_t size = -1;
    char* memory = LoadSave_ReadBundleFile("empty.txt", &size);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(memory[0], 0);
    MemoryManager::Free(memory);

    size = 77;
    EXPECT_EQ(LoadSave_ReadBundleFile("missing.txt", &size), nullptr);
    EXPECT_EQ(size, 77);

    EXPECT_TRUE(LoadSave_WriteSaveFile("a/b/c.bin", "xyz", 3));
    EXPECT_EQ(ReadFile(Save() + "a/b/c.bin"), "xyz");
    EXPECT_TRUE(LoadSave_SaveFileExists("a/b/c.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("a/b/c.bin"));
    memory = LoadSave_ReadSaveFile("a\\b\\c.bin", &size);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(std::string(memory, (size_t)size), "xyz");
    MemoryManager::Free(memory);

    EXPECT_FALSE(LoadSave_WriteSaveFile("../out.bin", "x", 1));
    EXPECT_FALSE(Exists(Root() + "/out.bin"));
    EXPECT_TRUE(LoadSave_DeleteFile("a/b/c.bin"));
    EXPECT_FALSE(LoadSave_DeleteFile("a/b/c.bin"));
}

// A save of the bytes the file already holds leaves the file itself in
// place (the same inode); any other content is written whole, as before.
TEST_F(LoadSaveTest, ASaveOfWhatTheFileHoldsLeavesItAndAnyOtherBytesReplaceIt) {
    auto inode = [&](const std::string& name) {
        struct stat info;
        return stat((Save() + name).c_str(), &info) == 0 ? uint64_t(info.st_ino) : uint64_t(0);
    };
    struct Case {
        const char* what;
        std::string held, written;
        bool kept;
    } cases[] = {
        {"the same bytes", "riga uno\r\nriga due\r\n", "riga uno\r\nriga due\r\n", true},
        {"empty over empty", "", "", true},
        {"one byte changed", "abcdef", "abcdeF", false},
        {"a shorter text", "abcdef", "abcde", false},
        {"a longer text", "abcde", "abcdef", false},
        {"empty over text", "abc", "", false},
        {"past a read chunk, changed at the end", std::string(40000, 'x') + "a", std::string(40000, 'x') + "b", false},
        {"past a read chunk, the same", std::string(40000, 'x') + "a", std::string(40000, 'x') + "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Save() + "held.txt", c.held);
        const uint64_t before = inode("held.txt");
        ASSERT_NE(before, 0u);
        ASSERT_TRUE(LoadSave_WriteSaveFile("held.txt", c.written.data(), int64_t(c.written.size())));
        EXPECT_EQ(ReadFile(Save() + "held.txt"), c.written);
        EXPECT_EQ(inode("held.txt") == before, c.kept);
    }
}

// A keep-out scope decides on the file a write or deletion reaches: a kept
// name, a file of a kept folder, a folder link into it, a file link to one
// of its files and a second name of one are refused alike (EACCES), with
// the bytes and the folder's entries as they were; the same writes outside
// a scope, and writes the scope does not keep, go ahead.
TEST_F(LoadSaveTest, AKeepOutScopeRefusesWhatReachesItsFilesWhateverLeadsThere) {
    const LoadSaveKept kept{{"own.ini"}, {"kept"}};
    const auto plant = [&] {
        std::filesystem::remove_all(Save());
        std::filesystem::create_directories(Save() + "kept");
        std::filesystem::create_directories(Save() + "mine");
        WriteFile(Save() + "kept/a.txt", "progetto");
        WriteFile(Save() + "own.ini", "impostazioni");
        std::filesystem::create_symlink("kept", Save() + "dir");
        std::filesystem::create_symlink(Save() + "kept/a.txt", Save() + "f.txt");
        std::filesystem::create_hard_link(Save() + "kept/a.txt", Save() + "h.txt");
        std::filesystem::create_symlink("mine", Save() + "alt");
    };
    const auto unchanged = [&] {
        EXPECT_EQ(ReadFile(Save() + "kept/a.txt"), "progetto");
        EXPECT_EQ(ReadFile(Save() + "own.ini"), "impostazioni");
        EXPECT_EQ(ReadFile(Save() + "h.txt"), "progetto");
        EXPECT_TRUE(std::filesystem::is_symlink(Save() + "f.txt"));
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Save() + "kept")) entries += !entry.path().empty();
        EXPECT_EQ(entries, 1) << "nothing new in the kept folder";
    };
    const char* const refused[] = {"own.ini", "kept/a.txt", "kept/new.txt", "dir/a.txt", "dir/new.txt",
                                   "dir/sub/new.txt", "./dir\\a.txt", "f.txt", "h.txt"};
    plant();
    {
        LoadSaveKeepOut scope(kept);
        for (const char* name : refused) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(LoadSave_WriteSaveFile(name, "cancellato", 10));
            EXPECT_EQ(LoadSave_LastWriteError(), EACCES);
        }
        for (const char* name : {"dir/a.txt", "f.txt", "h.txt"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(LoadSave_DeleteFile(name));
            EXPECT_EQ(LoadSave_LastWriteError(), EACCES);
        }
        EXPECT_TRUE(scope.Refused());
        unchanged();
        EXPECT_TRUE(LoadSave_WriteSaveFile("alt/mio.txt", "mio", 3));
        EXPECT_EQ(ReadFile(Save() + "mine/mio.txt"), "mio");
    }
    {
        LoadSaveKeepOut scope(kept);
        EXPECT_TRUE(LoadSave_WriteSaveFile("libero.txt", "x", 1));
        EXPECT_FALSE(scope.Refused());
    }
    // Outside any scope the editor writes its own files as ever.
    EXPECT_TRUE(LoadSave_WriteSaveFile("dir/a.txt", "nuovo", 5));
    EXPECT_EQ(ReadFile(Save() + "kept/a.txt"), "nuovo");
}

// The folder looked at is the folder written in: a link turned towards a
// kept folder between the look and the write carries nothing there.
TEST_F(LoadSaveTest, ALinkTurnedDuringAWriteLeavesTheKeptFolderAlone) {
    std::filesystem::create_directories(Save() + "kept");
    std::filesystem::create_directories(Save() + "mine");
    std::filesystem::create_symlink("mine", Save() + "alt");
    LoadSave_SetBeforeWriteForTests([](const std::string&) {
        std::filesystem::remove(Save() + "alt");
        std::filesystem::create_symlink("kept", Save() + "alt");
    });
    const LoadSaveKept kept{{}, {"kept"}};
    bool written;
    {
        LoadSaveKeepOut scope(kept);
        written = LoadSave_WriteSaveFile("alt/x.txt", "dentro", 6);
    }
    LoadSave_SetBeforeWriteForTests(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadFile(Save() + "mine/x.txt"), "dentro");
    EXPECT_FALSE(std::filesystem::exists(Save() + "kept/x.txt"));
}

TEST_F(LoadSaveTest, FindsFilesByAttributes) {
    WriteFile(Save() + "s.txt", "1");
    WriteFile(Program() + "s.txt", "2");
    WriteFile(Program() + "p.txt", "3");
    WriteFile(Program() + ".hidden.txt", "4");
    std::filesystem::create_directories(Program() + "folder.txt");
    struct Case {
        int filter;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"s.txt", "p.txt", ".hidden.txt"}},
        {FILE_ATTR_DIRECTORY, {"s.txt", "folder.txt", "p.txt", ".hidden.txt"}},
        {FILE_ATTR_HIDDEN, {".hidden.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::vector<std::string> names;
        LoadSave_FindFiles(&names, Save() + "*.txt", Program() + "*.txt", c.filter);
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    EXPECT_EQ(LoadSave_FileAttributes("folder.txt") & FILE_ATTR_DIRECTORY, FILE_ATTR_DIRECTORY);
    EXPECT_EQ(LoadSave_FileAttributes("nothing"), 0);
}

TEST_F(LoadSaveTest, DirectoryHelpers) {
    std::string deep = Root() + "/x/y/z/";
    EXPECT_TRUE(File_CreateDirectoryRecursive(deep.c_str()));
    EXPECT_TRUE(File_DirectoryExists((Root() + "/x/y/z").c_str()));
    EXPECT_FALSE(File_CreateDirectoryRecursive(""));
    EXPECT_FALSE(File_CreateDirectoryRecursive("plainname"));
    EXPECT_EQ(File_GetExtension("a.b/c.tar.gz"), ".gz");
    EXPECT_EQ(File_GetExtension("noext"), "");
}

}  // namespace

// A save is renamed into place whole: a process killed at any moment of a
// loop of saves leaves the old content or the new one, never a short file,
// and no temporary file stays beside it once a save has finished.
TEST_F(LoadSaveTest, AKillDuringALoopOfSavesNeverLeavesAShortFile) {
    // Large enough that most of the loop's time is spent writing.
    const std::string first(4 << 20, 'a'), second(4 << 20, 'b');
    ASSERT_TRUE(LoadSave_WriteSaveFile("copy.txt", first.data(), int64_t(first.size())));
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (long k = 0;; ++k) {
                const std::string& text = k % 2 ? first : second;
                LoadSave_WriteSaveFile("copy.txt", text.data(), int64_t(text.size()));
                // Told after some saves, so the kill lands among later ones.
                if (k == 20 + round * 7) (void)!write(ready[1], "x", 1);
            }
        }
        close(ready[1]);
        char seen = 0;
        ASSERT_EQ(read(ready[0], &seen, 1), 1);
        close(ready[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string held = ReadFile(Save() + "copy.txt");
        EXPECT_TRUE(held == first || held == second) << "round " << round << ": " << held.size() << " bytes";
    }
    // Temporaries of the killed saves may stay; a finished save leaves its own none.
    for (const auto& entry : std::filesystem::directory_iterator(Save()))
        if (entry.path().filename() != "copy.txt") std::filesystem::remove(entry.path());
    ASSERT_TRUE(LoadSave_WriteSaveFile("copy.txt", "z", 1));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Save())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_EQ(ReadFile(Save() + "copy.txt"), "z");
}
