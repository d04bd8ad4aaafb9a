// orvena-run as a user starts it, on the ways a process ends: a game data
// file beside it that is no regular file, a run killed by a fatal signal, and
// runs that end through an error box while the audio device mixes. What
// counts is what a user sees: the exit code or signal, the message, and what
// is left in the temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of its own for one test, removed afterwards.
class Folder {
public:
    explicit Folder(const fs::path& path) : m_path(path) {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// orvena-run started in a child process: standard output and error go to
// `printed`; TMPDIR, when given, is the child's own.
pid_t Start(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& printed,
            const fs::path& tmpdir = {}) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    pid_t child = fork();
    if (child == 0) {
        int fd = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        if (!tmpdir.empty()) setenv("TMPDIR", tmpdir.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// The child's wait status; a child still running after the bound is killed
// and reported as a hang (only a run that hangs waits this long).
int Wait(pid_t child, bool* hung) {
    int status = 0;
    for (int tries = 0; tries < 1800; ++tries) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    *hung = true;
    return status;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Describe(int status) {
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + strsignal(WTERMSIG(status));
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

class ProcessExitRun : public ::testing::Test {
protected:
    ProcessExitRun() : m_dir(fs::temp_directory_path() / ("orvena_process_exit_" + std::to_string(getpid()))) {}

    fs::path WriteProgram(const std::string& name, const std::string& text) const {
        fs::path path = m_dir.Path() / name;
        std::ofstream(path) << text;
        return path;
    }

    Folder m_dir;
};

// data.win beside the program is a FIFO: the start-up never opens it (that
// would wait for a writer for good) and refuses it as it refuses such a file
// named on the command line.
TEST_F(ProcessExitRun, AFifoNamedDataWinBesideTheProgramIsRefusedAtOnce) {
    // The program's own folder decides where data.win is looked for: a copy
    // of orvena-run (a hard link where the file system allows) in a folder
    // of its own, on the build tree's file system.
    Folder beside(fs::path(ORVENA_RUN).parent_path() / ("fifo_beside_" + std::to_string(getpid())));
    fs::path program = beside.Path() / "orvena-run";
    std::error_code failed;
    fs::create_hard_link(ORVENA_RUN, program, failed);
    if (failed) fs::copy_file(ORVENA_RUN, program);
    fs::path dataWin = beside.Path() / "data.win";
    ASSERT_EQ(mkfifo(dataWin.c_str(), 0600), 0);
    fs::path code = WriteProgram("programma.txt", "INIZIA\nCICLO CONTINUO\n");
    fs::path printed = m_dir.Path() / "printed.txt";

    bool hung = false;
    int status = Wait(Start(program, {code.string(), "--frames", "3"}, printed), &hung);
    std::string output = ReadText(printed);
    EXPECT_FALSE(hung) << output;
    ASSERT_TRUE(WIFEXITED(status)) << Describe(status) << "\n" << output;
    EXPECT_NE(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("Unable to load game!!: " + dataWin.string() + " is not a regular file"), std::string::npos)
        << output;
}

// A run ended by a signal, a fault or one that ends a process by default
// (a closed terminal or pipe, a user signal, an alarm, a quit), takes its
// temporary folder and orvena-run's save area with it, and still dies of
// that signal.
TEST_F(ProcessExitRun, ARunKilledByAFatalSignalLeavesNoTemporaryFolder) {
    fs::path code = WriteProgram("programma.txt", "INIZIA\nconta = 0\nCICLO CONTINUO\nconta = conta + 1\n");
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        Folder tmp(m_dir.Path() / "tmp");
        fs::path printed = m_dir.Path() / "printed.txt";
        pid_t child = Start(ORVENA_RUN, {code.string(), "--frames", "1000000"}, printed, tmp.Path());
        // Running once its temporary folder ("orvena-…") and its save area ("orvena-run-…") are there.
        bool running = false;
        for (int tries = 0; tries < 1200 && !running; ++tries) {
            int folders = 0;
            for (const auto& entry : fs::directory_iterator(tmp.Path())) folders += entry.is_directory();
            running = folders >= 2;
            if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(running) << ReadText(printed);
        kill(child, signal);
        bool hung = false;
        int status = Wait(child, &hung);
        EXPECT_FALSE(hung);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << Describe(status);
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(tmp.Path())) left.push_back(entry.path().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

// Folders of ours left by processes that are gone (killed past any handler)
// go when the next run starts; a live process's folder and folders of other
// names stay.
TEST_F(ProcessExitRun, ARunTakesAwayTheFoldersOfRunsThatAreGone) {
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    int ignored = 0;
    waitpid(gone, &ignored, 0);
    Folder tmp(m_dir.Path() / "tmp");
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    const std::vector<std::string> left = {"orvena-" + dead + "-a1b2c3", "orvena-run-" + dead + "-d4e5f6"};
    const std::vector<std::string> kept = {"orvena-" + alive + "-g7h8i9", "orvena-run-" + alive + "-j0k1l2",
                                           "orvena-X1y2Z3", "orvena-elsewhere"};
    for (const std::string& name : left) {
        fs::create_directories(tmp.Path() / name / "inner");
        std::ofstream(tmp.Path() / name / "inner" / "code.txt") << "INIZIA\n";
    }
    for (const std::string& name : kept) fs::create_directories(tmp.Path() / name);
    fs::path code = WriteProgram("programma.txt", "INIZIA\nCICLO CONTINUO\n");
    fs::path printed = m_dir.Path() / "printed.txt";
    bool hung = false;
    int status = Wait(Start(ORVENA_RUN, {code.string(), "--frames", "3"}, printed, tmp.Path()), &hung);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status) << "\n" << ReadText(printed);
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(tmp.Path())) seen.insert(entry.path().filename().string());
    EXPECT_EQ(seen, std::set<std::string>(kept.begin(), kept.end()));
}

// A frame asked for in a folder that is not there: the run says so and fails.
TEST_F(ProcessExitRun, AFrameThatCannotBeWrittenIsToldAndFailsTheRun) {
    fs::path code = WriteProgram("programma.txt", "INIZIA\nCICLO CONTINUO\n");
    fs::path printed = m_dir.Path() / "printed.txt";
    const fs::path png = m_dir.Path() / "missing" / "frame.png";
    bool hung = false;
    int status = Wait(Start(ORVENA_RUN, {code.string(), "--frames", "2", "--png", png.string()}, printed), &hung);
    const std::string output = ReadText(printed);
    ASSERT_TRUE(WIFEXITED(status)) << Describe(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("orvena-run: cannot write the frame to " + png.string()), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(png));
}

// The inodes of the process's sockets, and of the TCP sockets listening on
// the machine, as anyone outside the process sees them.
std::set<std::string> SocketsOf(pid_t pid) {
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}
std::set<std::string> ListeningInodes(pid_t pid) {
    std::set<std::string> inodes;
    for (const char* table : {"tcp", "tcp6"}) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A") inodes.insert(inode);
        }
    }
    return inodes;
}

// The running program opens no port: the debugger link stays closed.
TEST_F(ProcessExitRun, TheRunningProgramListensOnNoPort) {
    fs::path code = WriteProgram("programma.txt", "INIZIA\nconta = 0\nCICLO CONTINUO\nconta = conta + 1\n");
    fs::path printed = m_dir.Path() / "printed.txt";
    pid_t child = Start(ORVENA_RUN, {code.string(), "--frames", "1000000"}, printed);
    bool running = false;
    for (int tries = 0; tries < 1200 && !running; ++tries) {
        running = ReadText(printed).find("Entering main loop.") != std::string::npos;
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::set<std::string> listening = ListeningInodes(child);
    std::vector<std::string> open;
    for (const std::string& inode : SocketsOf(child))
        if (listening.count(inode)) open.push_back(inode);
    kill(child, SIGKILL);
    bool hung = false;
    Wait(child, &hung);
    ASSERT_TRUE(running) << ReadText(printed);
    EXPECT_TRUE(open.empty()) << "a listening socket, inode " << open.front();
}

// A program whose expression lacks its ")" ends in the error box, answered,
// while the audio device's thread is mixing: every run ends with the run's
// own exit code, never of a signal. Runs go three at a time, as a busy
// machine has them.
TEST_F(ProcessExitRun, RunsEndedByAnErrorBoxNeverDieOfASignal) {
    fs::path code = WriteProgram("programma.txt", "INIZIA\nX = (3 + 4\nCICLO CONTINUO\n");
    constexpr int kRounds = 12, kAtOnce = 3;
    for (int round = 0; round < kRounds; ++round) {
        pid_t children[kAtOnce];
        fs::path printed[kAtOnce];
        for (int i = 0; i < kAtOnce; ++i) {
            printed[i] = m_dir.Path() / ("printed_" + std::to_string(i) + ".txt");
            children[i] = Start(ORVENA_RUN, {code.string(), "--frames", "5"}, printed[i]);
        }
        for (int i = 0; i < kAtOnce; ++i) {
            bool hung = false;
            int status = Wait(children[i], &hung);
            std::string output = ReadText(printed[i]);
            SCOPED_TRACE("run " + std::to_string(round * kAtOnce + i));
            EXPECT_FALSE(hung) << output;
            ASSERT_TRUE(WIFEXITED(status)) << Describe(status) << "\n" << output;
            EXPECT_EQ(WEXITSTATUS(status), 1) << output;
            EXPECT_NE(output.find("MESSAGE: Errore nell'espressione:"), std::string::npos) << output;
        }
    }
}

}  // namespace
