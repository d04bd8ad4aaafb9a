#include "runtime/host/crash_dump.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "runtime/core/stack_trace.h"
#include "runtime/host/tests/host_test_support.h"

namespace fs = std::filesystem;

// ---- Allocation watch --------------------------------------------------------------------
// A crash can strike inside the allocator with its lock held; a handler that
// then allocates hangs. The crashing children below forbid allocation before
// they crash: any malloc the handler makes ends the child with code 99
// instead. (Not under a sanitizer, which brings its own malloc.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define CRASH_TEST_WATCHES_MALLOC 1
extern "C" void* __libc_malloc(size_t size);
namespace {
volatile sig_atomic_t g_mallocForbidden = 0;
}
extern "C" void* malloc(size_t size) {
    if (g_mallocForbidden) {
        static const char text[] = "malloc inside the crash handler\n";
        (void)!write(STDERR_FILENO, text, sizeof text - 1);
        _exit(99);
    }
    return __libc_malloc(size);
}
#endif

namespace {

void ForbidMalloc() {
#ifdef CRASH_TEST_WATCHES_MALLOC
    g_mallocForbidden = 1;
#endif
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CrashDumpTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        m_dir = fs::temp_directory_path() / ("crash_dump_test_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
    }
    void TearDown() override {
        g_RunnerFlags.crashDumps = g_RunnerFlags.fullCrashDumps = false;
        g_RunnerFlags.crashDumpFolder.clear();
        fs::remove_all(m_dir);
        HostTest::TearDown();
    }
    std::vector<fs::path> Dumps(const fs::path& folder) const {
        std::vector<fs::path> found;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".dmp") found.push_back(entry.path());
        return found;
    }

    // Runs crash in a child process whose standard output goes to a file;
    // returns the child's exit code (-1 when it did not exit by itself).
    int CrashInChild(void (*crash)(), std::string* output) {
        fs::create_directories(m_dir);
        fs::path outputPath = m_dir / "stdout.txt";
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDOUT_FILENO);
            crash();
            _exit(2);  // the crash did not end the child
        }
        int status = 0;
        // Only a hang in the handler waits here this long; the child ends at once otherwise.
        for (int tries = 0; tries < 1200 && waitpid(child, &status, WNOHANG) == 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the crash handler hung";
        }
        *output = ReadText(outputPath);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path m_dir;
};

TEST_F(CrashDumpTest, FolderWithOrWithoutTrailingSeparatorGivesOnePath) {
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    for (const char* folder : {"dumps", "dumps/", "dumps\\", "dumps//"})
        EXPECT_EQ(CrashDump_Path(folder, uuid), "dumps/" + uuid + ".dmp") << folder;
    EXPECT_EQ(CrashDump_Path("/", uuid), "/" + uuid + ".dmp");
    // No folder: no path, never one in the folder the program runs in.
    EXPECT_EQ(CrashDump_Path("", uuid), "");
}

TEST_F(CrashDumpTest, UuidsAreNewVersionFourTexts) {
    std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string uuid = CrashDump_NewUuid();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(CrashDumpTest, ReportHoldsTheSignalAndBothStacksAndFullDumpsTheMemoryMap) {
    // The folder and its parents are made when the report is prepared.
    g_RunnerFlags.crashDumpFolder = (m_dir / "missing" / "deeper").string() + "/";
    StackTraceFrame frame("kxl_Script_crashy", 5);
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        g_RunnerFlags.fullCrashDumps = full;
        Crash_PrepareReport();
        ::testing::internal::CaptureStdout();
        const char* path = CreateMiniDump(SIGSEGV, reinterpret_cast<void*>(0x10));
        std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(fs::path(path).parent_path(), m_dir / "missing" / "deeper");
        EXPECT_NE(output.find("Minidump created.\n"), std::string::npos);
        EXPECT_NE(output.find("Minidump filepath is " + std::string(path) + ".\n"), std::string::npos);
        std::string report = ReadText(path);
        EXPECT_NE(report.find("signal 11 (SIGSEGV) at address 0x10\n"), std::string::npos);
        EXPECT_NE(report.find("kxl_Script_crashy (line 5)\n"), std::string::npos);
        EXPECT_NE(report.find("Native call stack:\n"), std::string::npos);
        EXPECT_EQ(report.find("Memory map:") != std::string::npos, full);
        fs::remove(path);
    }
}

TEST_F(CrashDumpTest, WithoutAKnownFolderNoReportIsWritten) {
    fs::create_directories(m_dir / "cwd");
    fs::path saved = fs::current_path();
    fs::current_path(m_dir / "cwd");
    Crash_PrepareReport();  // no -minidumpdir, and no game name names a save folder yet
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CreateMiniDump(SIGSEGV, nullptr), nullptr);
    ::testing::internal::GetCapturedStdout();
    fs::current_path(saved);
    EXPECT_TRUE(fs::is_empty(m_dir / "cwd"));
}

inline std::string g_childDumpFolder;
// A page no access is allowed to: a store there faults for real, as a stray
// pointer would, without being a null pointer a sanitizer would report first.
inline volatile int* g_forbiddenPage = nullptr;

void CrashWithAScriptRunning() {
    g_RunnerFlags.crashDumps = true;
    g_RunnerFlags.crashDumpFolder = g_childDumpFolder;
    Crash_InstallHandlers();
    StackTraceFrame frame("kxl_Script_crashy", 7);
    ForbidMalloc();
    *g_forbiddenPage = 1;
}

TEST_F(CrashDumpTest, AFatalSignalWritesTheReportWithoutAllocatingAndExitsWithOne) {
    g_childDumpFolder = (m_dir / "dumps" / "nested").string();
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    g_forbiddenPage = static_cast<volatile int*>(page);
    char address[32];
    std::snprintf(address, sizeof address, "%p", page);
    std::string output;
    EXPECT_EQ(CrashInChild(CrashWithAScriptRunning, &output), 1) << output;
    std::vector<fs::path> dumps = Dumps(m_dir / "dumps" / "nested");
    ASSERT_EQ(dumps.size(), 1u) << output;
    std::string report = ReadText(dumps[0]);
    EXPECT_NE(report.find("signal 11 (SIGSEGV) at address " + std::string(address) + "\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("kxl_Script_crashy (line 7)\n"), std::string::npos) << report;
    EXPECT_NE(output.find("Exception detected during headless!\nKXL stack frame is!\nkxl_Script_crashy (line 7)\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Minidump filepath is " + fs::absolute(dumps[0]).string() + ".\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("ERROR!!! :: Exception happened code=0000000b address=" + std::string(address) + "\n"),
              std::string::npos)
        << output;
    munmap(page, 4096);
}

}  // namespace
