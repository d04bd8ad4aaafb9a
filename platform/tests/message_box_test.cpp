// The platform's own box on an X server of the test's own: it comes up drawn
// and Return presses its default button while another thread of the process
// holds one of Xlib's process-wide locks, which drawing a box's text takes
// (SDL's box was drawn by a fork of this process, whose child got the lock
// held and waited for it for ever); Cancel takes a box on the screen away.
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>

// Last: Xlib's internal header defines min and max as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef min
#undef max

// Xlib's lock of its text converters; its headers do not declare it.
extern "C" LockInfoPtr _conv_lock;

namespace {

// A box that went between two calls is no error: the calls' results say so.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool WaitFor(const std::function<bool()>& done, double seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class OwnBox : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const std::string fd = std::to_string(fds[1]);
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        for (char c = 0; number.empty() || c != '\n';) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0 || read(fds[0], &c, 1) != 1) break;
            if (c != '\n') number += c;
        }
        close(fds[0]);
        if (number.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
        const char* video = std::getenv("SDL_VIDEODRIVER");
        if (video) savedVideo = video;
        unsetenv("SDL_VIDEODRIVER");  // the box program's SDL draws on the server
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ASSERT_TRUE(XInitThreads());  // as SDL's video does before any box
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        XSetErrorHandler(IgnoreXError);
        returnKey = XKeysymToKeycode(x, XK_Return);
        PlatMessageBox_SetProgram(ORVENA_BOX_PROGRAM);
    }

    void TearDown() override {
        if (x) XCloseDisplay(x);
        if (!savedVideo.empty()) setenv("SDL_VIDEODRIVER", savedVideo.c_str(), 1);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    // The top-level window on the screen with the caption, 0 while none is.
    Window BoxWindow(const std::string& caption) {
        const Atom name = XInternAtom(x, "_NET_WM_NAME", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
        Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned n = 0;
        if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n)) return 0;
        for (unsigned k = 0; k < n && !found; ++k) {
            XWindowAttributes a;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* text = nullptr;
            if (XGetWindowAttributes(x, children[k], &a) && a.map_state == IsViewable &&
                XGetWindowProperty(x, children[k], name, 0, 256, False, utf8, &type, &format, &count, &after, &text) ==
                    Success &&
                text && caption == std::string(reinterpret_cast<char*>(text), count))
                found = children[k];
            if (text) XFree(text);
        }
        if (children) XFree(children);
        return found;
    }

    // The box's face, its text and its button: three colours at least.
    size_t Colours(Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, w, &a)) return 0;
        XImage* image = XGetImage(x, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return 0;
        std::set<unsigned long> colours;
        for (int py = 0; py < a.height; ++py)
            for (int px = 0; px < a.width; ++px) colours.insert(XGetPixel(image, px, py));
        XDestroyImage(image);
        return colours.size();
    }

    void PressReturn(Window w) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = x;
            e.xkey.window = w;
            e.xkey.root = DefaultRootWindow(x);
            e.xkey.keycode = returnKey;
            e.xkey.same_screen = True;
            XSendEvent(x, w, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        XFlush(x);
    }

    pid_t server = 0;
    Display* x = nullptr;
    KeyCode returnKey = 0;
    std::string savedVideo;
};

TEST_F(OwnBox, ComesUpDrawnAndAnswersItsKeyWhileAnotherThreadHoldsXlibsTextLock) {
    ASSERT_NE(_conv_lock, nullptr);
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        _XLockMutex(_conv_lock);
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        _XUnlockMutex(_conv_lock);
    });
    while (!held) std::this_thread::yield();

    PlatMessageBox box;
    ASSERT_TRUE(box.Start(0, PlatMessageBoxKind::Information, "Domanda", "Disegno il cerchio?",
                          {{7, "S\xC3\xAC", true, false}, {3, "No", false, true}}));
    Window shown = 0;
    int button = -2;
    const bool up = WaitFor([&] {
        box.Poll(&button);
        return (shown = BoxWindow("Domanda")) != 0 && Colours(shown) >= 3;
    });
    release = true;
    holder.join();
    ASSERT_TRUE(up) << "no box came (or it stayed blank)";
    EXPECT_TRUE(box.Open());
    PressReturn(shown);
    EXPECT_TRUE(WaitFor([&] { return box.Poll(&button); })) << "the box did not answer";
    EXPECT_EQ(button, 7);
    EXPECT_FALSE(box.Failed());
    EXPECT_TRUE(WaitFor([&] { return BoxWindow("Domanda") == 0; }));
}

TEST_F(OwnBox, CancelTakesTheBoxOffTheScreen) {
    PlatMessageBox box;
    ASSERT_TRUE(box.Start(0, PlatMessageBoxKind::Warning, "Avviso", "Un avviso", {{0, "OK", true, true}}));
    int button = -2;
    ASSERT_TRUE(WaitFor([&] {
        box.Poll(&button);
        return BoxWindow("Avviso") != 0;
    })) << "no box came";
    box.Cancel();
    EXPECT_FALSE(box.Open());
    EXPECT_TRUE(WaitFor([&] { return BoxWindow("Avviso") == 0; })) << "the box is still on the screen";
    EXPECT_TRUE(box.Poll(&button));
    EXPECT_EQ(button, -1);
}

}  // namespace
