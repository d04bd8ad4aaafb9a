/*
 * Runs real child processes and edits the process's own environment to check how dialog programs
 * are started, polled, cancelled and found. A child is started into a DialogProcess, then polled
 * until it reports its end, and only then are its text and status read. The environment tests save
 * the variables they change and put them back at the end; their checks are EXPECTs, which carry on
 * after a failure, so the restoring lines are still reached.
 */
#include "platform/dialog_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A minute at most, as a guard against a hang; a loaded machine may be slow to run the child.
bool WaitFor(DialogProcess* process) {
    // 6000 polls 10 ms apart make the minute; polling before sleeping lets a child that has
    // already ended return without a delay.
    for (int i = 0; i < 6000; ++i) {
        if (DialogProcess_Poll(process)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(DialogProgram, ChildOutputAndExitStatusAreCollected) {
    DialogProcess process;
    ASSERT_TRUE(DialogProcess_Start(&process, {"/bin/sh", "-c", "read x; echo \"answer$x\"; exit 3"}));
    ASSERT_TRUE(WaitFor(&process));
    EXPECT_EQ(process.text, "answer\n");  // standard input is empty
    EXPECT_EQ(process.status, 3);
    EXPECT_TRUE(DialogProcess_Poll(&process));  // stays ended

    // Start succeeds even for a path that cannot be run: the failure arrives later as exit status
    // 127, the shell's convention for a command not found. The ended process object is reused
    // here.
    ASSERT_TRUE(DialogProcess_Start(&process, {"/no/such/program"}));
    ASSERT_TRUE(WaitFor(&process));
    EXPECT_EQ(process.status, 127);
}

TEST(DialogProgram, CancelEndsARunningChild) {
    DialogProcess process;
    ASSERT_TRUE(DialogProcess_Start(&process, {"/bin/sleep", "30"}));
    EXPECT_FALSE(DialogProcess_Poll(&process));
    DialogProcess_Cancel(&process);
    EXPECT_EQ(process.pid, -1);
    EXPECT_TRUE(DialogProcess_Poll(&process));
}

TEST(DialogProgram, AnOffscreenVideoDriverMeansNoDisplay) {
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv and unsetenv may invalidate what getenv returned; afterwards the old
    // pointers only tell set from unset.
    std::string savedDisplay = display ? display : "", savedDriver = driver ? driver : "";
    setenv("DISPLAY", ":5", 1);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(DialogProgram_DisplayPresent());
    for (const char* headless : {"offscreen", "dummy"}) {
        setenv("SDL_VIDEODRIVER", headless, 1);
        EXPECT_FALSE(DialogProgram_DisplayPresent()) << headless;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_TRUE(DialogProgram_DisplayPresent());
    if (display)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (driver)
        setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

TEST(DialogProgram, ZenityIsPreferredOverKdialogInPath) {
    fs::path dir = fs::temp_directory_path() / ("dialog_program_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    auto makeProgram = [&](const char* name) {
        std::ofstream(dir / name) << "#!/bin/sh\n";
        fs::permissions(dir / name, fs::perms::owner_all);
    };
    // Replacing PATH whole hides any installed dialog program, and the missing first directory
    // must not stop the search.
    setenv("PATH", ("/nonexistent:" + dir.string()).c_str(), 1);
    EXPECT_EQ(DialogProgram_Find().kind, DialogProgramKind::None);
    // Added first, so kdialog is found alone before zenity has to win over it.
    makeProgram("kdialog");
    EXPECT_EQ(DialogProgram_Find().kind, DialogProgramKind::Kdialog);
    makeProgram("zenity");
    DialogProgram found = DialogProgram_Find();
    EXPECT_EQ(found.kind, DialogProgramKind::Zenity);
    EXPECT_EQ(found.path, (dir / "zenity").string());
    setenv("PATH", savedPath.c_str(), 1);
    fs::remove_all(dir);
}

}  // namespace
