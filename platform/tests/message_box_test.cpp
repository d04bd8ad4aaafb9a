// The fork behind SDL's message box: its child opens a display of its own,
// which takes Xlib's process-wide lock, so a fork made while another thread
// holds that lock must not hand the child a copy of it still held.
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

// Last: Xlib's internal header defines min and max as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

TEST(MessageBoxFork, AChildForkedWhileAnotherThreadHoldsXlibsLockCanTakeIt) {
    ASSERT_TRUE(XInitThreads());  // as SDL's video does before any box
    ASSERT_NE(_Xglobal_lock, nullptr);
    PlatMessageBox_GuardForks();
    PlatMessageBox_GuardForks();  // once is all it takes

    // Another thread inside the lock when the fork begins, as the main
    // thread is during its frames; it lets go a moment later.
    std::atomic<bool> held{false};
    std::thread holder([&] {
        _XLockMutex(_Xglobal_lock);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _XUnlockMutex(_Xglobal_lock);
    });
    while (!held) std::this_thread::yield();
    const pid_t child = fork();
    if (child == 0) {
        _XLockMutex(_Xglobal_lock);
        _XUnlockMutex(_Xglobal_lock);
        _exit(0);
    }
    holder.join();
    ASSERT_GT(child, 0);

    // A minute at most, as a guard against the hang; a loaded machine may be slow to run the child.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 6000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child) << "the child waited for a lock nobody would free";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The parent's lock is free again too.
    _XLockMutex(_Xglobal_lock);
    _XUnlockMutex(_Xglobal_lock);
}

}  // namespace
