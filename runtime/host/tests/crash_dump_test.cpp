/*
 * Checks how crash dumps are named, what they contain and that a fatal signal produces one. The
 * first tests call the path, UUID and report functions directly in this process; the last one
 * raises a real SIGSEGV in a child process and looks for its dump from the parent. Parent and
 * child have to agree on one folder, which travels through an environment variable.
 */
#include "runtime/host/crash_dump.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "runtime/core/stack_trace.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/tests/host_test_support.h"

namespace fs = std::filesystem;

namespace {

class CrashDumpTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // A death test's child runs the test again from the start: it finds
        // its parent's folder in the environment.
        const char* inherited = std::getenv("CRASH_DUMP_TEST_DIR");
        // The process id keeps runs at the same time apart, but the child has an id of its own and
        // could not work out its parent's folder from it.
        m_dir = inherited ? fs::path(inherited)
                          : fs::temp_directory_path() / ("crash_dump_test_" + std::to_string(getpid()));
        if (!inherited) fs::remove_all(m_dir);
    }
    // The child exits during the death test and does not get here, so its dump survives until the
    // parent has looked at it.
    void TearDown() override {
        g_CrashDumps = g_FullCrashDumps = false;
        g_CrashDumpFolder.clear();
        fs::remove_all(m_dir);
        HostTest::TearDown();
    }
    std::vector<fs::path> Dumps() const {
        std::vector<fs::path> found;
        // Iterating over a folder that does not exist would throw; this way it counts as holding
        // no dumps.
        if (fs::exists(m_dir))
            for (const auto& entry : fs::directory_iterator(m_dir)) found.push_back(entry.path());
        return found;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path m_dir;
};

TEST_F(CrashDumpTest, FolderWithOrWithoutTrailingSeparatorGivesOnePath) {
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Trailing separators of either kind, even several, become a single slash. An empty folder
    // adds none, and the root keeps its slash, as the path would otherwise turn relative.
    for (const char* folder : {"dumps", "dumps/", "dumps\\", "dumps//"})
        EXPECT_EQ(CrashDump_Path(folder, uuid), "dumps/" + uuid + ".dmp") << folder;
    EXPECT_EQ(CrashDump_Path("", uuid), uuid + ".dmp");
    EXPECT_EQ(CrashDump_Path("/", uuid), "/" + uuid + ".dmp");
}

TEST_F(CrashDumpTest, UuidsAreNewVersionFourTexts) {
    // The third group starts with the version digit 4. The fourth starts with 8, 9, a or b, the
    // digits whose top two bits are 10.
    std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string uuid = CrashDump_NewUuid();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    // The set drops duplicates, so a size of 20 means that no UUID came twice.
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(CrashDumpTest, ReportHoldsTheSignalAndScriptStackAndFullDumpsTheMemoryMap) {
    g_CrashDumpFolder = m_dir.string() + "/";
    // The report lists this frame as the script stack, so it must stay in scope across both dumps.
    StackTraceFrame frame("kxl_Script_crashy", 5);
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        g_FullCrashDumps = full;
        std::string path = CreateMiniDump(SIGSEGV, reinterpret_cast<void*>(0x10));
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(fs::path(path).parent_path(), m_dir);
        std::string report = Read(path);
        EXPECT_NE(report.find("signal 11"), std::string::npos);
        EXPECT_NE(report.find("kxl_Script_crashy (line 5)\n"), std::string::npos);
        // Compares two truth values: the map must be there in a full dump and absent from a plain
        // one.
        EXPECT_EQ(report.find("Memory map:") != std::string::npos, full);
        fs::remove(path);
    }
    EXPECT_TRUE(Logged(HostConsole::Debug, "CreateMiniDump called...\n"));

    g_CrashDumpFolder = (m_dir / "missing" / "deeper").string();
    EXPECT_EQ(CreateMiniDump(SIGSEGV, nullptr), "");  // only one folder level is made
}

TEST_F(CrashDumpTest, FatalSignalWritesADumpAndExitsWithOne) {
    // In this style the child starts the program anew and runs this test up to EXPECT_EXIT, so it
    // sets the same globals itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_CrashDumps = true;
    g_Headless = true;
    g_CrashDumpFolder = m_dir.string();
    // Has to come before EXPECT_EXIT, since the child gets its environment when it starts.
    setenv("CRASH_DUMP_TEST_DIR", m_dir.c_str(), 1);
    EXPECT_EXIT(
        {
            Crash_InstallHandlers();
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), "");
    // If it stayed set, a later SetUp in this process would take the folder for an inherited one
    // and skip clearing it.
    unsetenv("CRASH_DUMP_TEST_DIR");
    g_Headless = false;
    std::vector<fs::path> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].extension(), ".dmp");
}

}  // namespace
