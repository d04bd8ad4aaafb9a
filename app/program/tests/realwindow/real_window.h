// The real-window test layer: the real `orvena` in a real X window, driven
// by a real keyboard and pointer (xdotool, through the X test extension) and
// read back as a user sees it.
//
// Each case gets a fresh world: its own Xvfb at 1920x1080x24 on a free
// display (Xvfb -displayfd), its own save area (XDG_DATA_HOME and HOME in a
// temporary folder; "setting.ini" says the first run is over unless the case
// asks for the welcome), and `orvena` with its packed data.win, a real SDL
// X11 window and a dummy sound device. Xvfb has no window manager unless the
// case asks for one, so the layer focuses the window itself and closes it
// with the WM_DELETE_WINDOW client message a manager would send.
//
// Use it from a gtest case:
//
//     TEST_F(RealWindowTest, Something) {
//         if (!StartOrvena()) return;            // skipped or failed, and said why
//         Rw_Click(rw, 400, 200);                // editor (room) coordinates
//         Rw_Type(rw, "INIZIA\n", 15);           // keys 15 ms apart, "\n" is Return
//         Rw_Key(rw, "ctrl+a BackSpace");        // xdotool key names
//         ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == "INIZIA\n"; }))
//             << Rw_Backup(rw);
//         RwImage shot = Rw_Shot(rw, "what.png"); // the window's pixels (and a
//         EXPECT_EQ(shot.Pixel(10, 10), 0xFFFFFFu);  // PNG in the case's folder)
//     }
//
// Never sleep a fixed short time to let the program catch up: wait for what
// the user would see (Rw_WaitFor on a pixel, a file, a title) with the
// generous default timeout, so a loaded machine is slower but not wrong.
// A slow frame gathers what was sent in its order only up to a press that
// follows keys, or a second press or release of one button: that and all
// behind it wait for the next frame (Rw_AtOnce sends input all at once, as
// such a frame gathers it). The cases' older steps still see input that
// shows nothing (a key that moves the cursor, a press that places it) act
// (Rw_CursorAt) before more is sent, which asks nothing of the frames; and
// the crash copy can be a frame ahead of the screen, so a picture read to
// decide the next step is one that shows what the copy says.
// A case's folder is removed when it passes and kept (its path printed,
// with the program's log) when it fails or ORVENA_REALWINDOW_KEEP is 1;
// ORVENA_REALWINDOW_PROGRAM runs the cases on another build of `orvena`.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The editor's room: the picture's coordinates at any window size.
inline constexpr int kRwRoomWidth = 1300;
inline constexpr int kRwRoomHeight = 700;

struct RwOptions {
    bool firstRun = false;        // leave out "setting.ini": the welcome and the tour come up
    std::string settingIni;       // when not empty, the whole "setting.ini" to start with
    std::vector<std::pair<std::string, std::string>> saveFiles;  // more files of the save area
    // A window manager (openbox) framing, placing and focusing the windows.
    bool windowManager = false;
    // More of the program's environment (such as PATH); an empty value unsets.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct RwImage {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row from the top
    uint32_t Pixel(int x, int y) const;  // 0xFF000000 outside the image
    // Pixels of the rectangle [x0, x1) x [y0, y1) for which `test` holds.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& test) const;
};

// Text ink: every channel dark.
inline bool Rw_IsInk(uint32_t c) { return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60; }

struct RealWindow {
    std::string folder;       // the case's temporary folder
    std::string saveArea;     // XDG_DATA_HOME/ORVENA
    std::string display;      // ":N"
    pid_t xvfb = 0, program = 0, manager = 0;
    int exitStatus = -1;      // the program's, once it ended
    void* x = nullptr;        // the layer's own Display*
    unsigned long window = 0; // the program's top-level X window
    std::string failure;      // why Rw_Start gave up
    bool noServer = false;    // Rw_Start gave up because no X server could be started
};

// Starts Xvfb, the save area and `orvena`, waits for its window, its
// first editor frame and the editor's own placing of the window a few steps
// later, and gives the window the keyboard. False with
// `failure` (and `noServer` when the X server itself could not start).
bool Rw_Start(RealWindow& rw, const RwOptions& options = {});
// Waits until the editor has put its window back where the student left it,
// which it does a few steps after it opens and after every return from a
// run; only then does it take resizes, clicks and keys as a student's.
void Rw_Settle(RealWindow& rw);
// Ends the program (if still running), the X server, and the folder unless `keep`.
void Rw_Stop(RealWindow& rw, bool keep);
// Ends the program as a student's close would, then gives what a sanitized
// build of it reported at its end (a leak, a misuse, undefined behaviour);
// empty for none.
std::string Rw_EndProgram(RealWindow& rw);

// Keys, as xdotool types them: each character pressed and released with
// `delayMs` between characters (so a key is held about half of that); "\n"
// is Return. Below about 5 ms the window system takes a key pressed twice
// for one held key repeating, as it would for a person.
void Rw_Type(RealWindow& rw, const std::string& text, int delayMs);
// xdotool key names separated by spaces ("Return", "ctrl+z", "Escape").
void Rw_Key(RealWindow& rw, const std::string& keys, int delayMs = 12);
// Whether the code box's cursor stands `cursor` characters into `text` (the
// program, with plain line ends), once everything sent before has acted. Keys
// that only move the cursor, or a press that places it, show nothing to wait
// for: so a probe letter typed now must show in the crash copy at that place,
// and a BackSpace must take it out again. False, with the copy in `seen`,
// when either does not.
bool Rw_CursorAt(RealWindow& rw, const std::string& text, size_t cursor, std::string& seen);
// Sends what `send` sends while the program stands still (stopped, then let
// go on), so that all of it is waiting when the program next gathers its
// input: the one slow frame of a slow machine, with no clock in the case.
// False (nothing sent) when the program could not be stopped.
bool Rw_AtOnce(RealWindow& rw, const std::function<void()>& send);
// The pointer, in editor coordinates mapped through the window's current
// client size (the picture fills the client area), or in client pixels.
// A click as a hand makes it: the pointer gets there, the button goes down
// and comes up a tenth of a second later.
void Rw_Click(RealWindow& rw, int x, int y, int button = 1);
// The left button held down for `seconds` at an editor (room) point, as a
// slow hand holds it (the editor's buttons act on the release).
void Rw_HoldClick(RealWindow& rw, int x, int y, const char* seconds);
void Rw_ClickWindow(RealWindow& rw, int x, int y, int button = 1);
// A tap as touch screens send it: the move, the press and the release at
// once, well within one frame (client pixels, left button).
void Rw_TapWindow(RealWindow& rw, int x, int y);
void Rw_MoveWindowPointer(RealWindow& rw, int x, int y);
// Press at one point, move with the button held, release at another (client pixels).
void Rw_DragWindow(RealWindow& rw, int x0, int y0, int x1, int y1);
// Runs xdotool with these arguments on the case's display; its exit status.
int Rw_Xdotool(RealWindow& rw, const std::vector<std::string>& args);
// Puts a text on the display's clipboard, as another program's copy would
// (xclip keeps offering it until the server ends); false when it could not.
bool Rw_SetClipboard(RealWindow& rw, const std::string& text);

// A top-level window on the screen besides the program's own: under a window
// manager the client inside its frame. `stack` is the place of its top-level
// window (or frame) among the screen's, from the bottom.
struct RwBox {
    unsigned long id = 0;
    std::string title;
    long pid = -1;
    int x = 0, y = 0, width = 0, height = 0;
    int stack = -1;
};
std::vector<RwBox> Rw_Boxes(RealWindow& rw);
// The place of the program's own window (its frame) among the screen's
// top-level windows, from the bottom, as RwBox::stack counts.
int Rw_WindowStack(RealWindow& rw);
// The client window that has the keyboard (the program's own or a box).
unsigned long Rw_Focus(RealWindow& rw);
// The command line a process was started with, one argument a line.
std::string Rw_CommandLine(long pid);

// The window's client size now, and a resize as a user's drag would ask it.
bool Rw_ClientSize(RealWindow& rw, int& width, int& height);
void Rw_Resize(RealWindow& rw, int width, int height);
// The close request a window manager sends (the window's close button).
void Rw_Close(RealWindow& rw);
// True while the program's process lives; its exit status once it ended (-1 while running).
bool Rw_Running(RealWindow& rw);
int Rw_ExitStatus(RealWindow& rw);
std::string Rw_Title(RealWindow& rw);

// The client area's pixels as they are on the screen; with a file name, also
// written as PNG into the case's folder (kept when the case fails).
RwImage Rw_Shot(RealWindow& rw, const std::string& file = "");
// The crash copy and any file of the save area; "" when missing. The copy
// ends its lines with "\r\n"; Rw_Crlf writes an expectation that way.
std::string Rw_Crlf(const std::string& lines);
std::string Rw_Backup(RealWindow& rw);
std::string Rw_SaveFile(RealWindow& rw, const std::string& name);
// The program's standard output and error so far.
std::string Rw_Log(RealWindow& rw);

// Polls `condition` about every 20 ms until it holds or `seconds` pass.
bool Rw_WaitFor(const std::function<bool()>& condition, double seconds = 30);
// Seconds on a steady clock, for measuring how long the program took.
double Rw_Now();

// A fixture that starts the world on demand and stops it after the case.
class RealWindowTest : public ::testing::Test {
protected:
    RealWindow rw;
    // Starts the program; marks the case skipped (with a clear line) when no
    // X server can be started, fails it when anything else goes wrong.
    bool StartOrvena(const RwOptions& options = {});
    void TearDown() override;
};
