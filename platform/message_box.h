// The platform's own message box (SDL's), for a desktop with no dialog
// program: a caption, a text and a row of buttons, modal to the window it
// is shown over and centred on it.
//
// The box is shown by a program of its own, orvena-box, beside the running
// program, started without waiting and polled as the desktop's dialog
// program is, so the caller decides itself whether to wait for it (a modal
// dialog) or to go on (an asynchronous one). SDL draws its box in a child
// process it forks, and a fork of this process, which runs many threads,
// could copy a lock another thread held (Xlib's, the allocator's) into a
// child that then waited for it for ever; the box program forks with one
// thread. Start, Poll and Cancel belong to the main thread; one box per
// PlatMessageBox at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_program.h"

enum class PlatMessageBoxKind { Information, Warning, Error };

// Where a window stood (its client area on the screen) when its dialogs
// were last placed over it.
struct PlatDialogPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool done = false;
};

struct PlatMessageBoxButton {
    int id = 0;
    std::string label;
    bool returnKey = false;  // pressed by Return
    bool escapeKey = false;  // pressed by Escape, and the answer of a box closed without a button
};

class PlatMessageBox {
public:
    PlatMessageBox() = default;
    ~PlatMessageBox();
    PlatMessageBox(const PlatMessageBox&) = delete;
    PlatMessageBox& operator=(const PlatMessageBox&) = delete;

    // Starts showing the box over the window (0: over none); false when a
    // box is still open here, or when the box program cannot be started (its
    // Poll then answers -1 at once).
    bool Start(uint64_t window, PlatMessageBoxKind kind, const std::string& caption, const std::string& text,
               const std::vector<PlatMessageBoxButton>& buttons);
    // True once the box has gone: *button is the id pressed, or the Escape
    // button's id when it was closed without one, or -1 when it could not be
    // shown at all.
    bool Poll(int* button);
    // Takes a box still on screen away (no answer).
    void Cancel();
    bool Open() const { return m_process.pid > 0; }
    // The last box could not be shown (no box program, no screen).
    bool Failed() const { return m_failed; }

private:
    DialogProcess m_process;
    bool m_failed = false;
    int m_escape = -1;
    int m_answer = -1;
    uint64_t m_window = 0;
    PlatDialogPlace m_place;
    int m_centreTries = 0;
};

// The box program's path: by default orvena-box in the running program's
// folder. A test that runs from another folder names the one it built.
void PlatMessageBox_SetProgram(const std::string& path);

// The window's X11 window id, 0 where it has none (another video driver).
uint64_t PlatWindow_X11Id(uint64_t window);
// Moves the dialog windows that belong to the window (transient for it and
// on screen, at the top level or inside a window manager's frame) to its
// middle; true once one stands there, or where windows
// cannot be looked at this way. A dialog placed by the desktop or by SDL
// lands wherever they put it (SDL adds the parent's position twice).
// `place` is where the window stood when its dialogs were last moved: until
// the window moves or changes size, nothing is moved again (a dialog the
// user moved stays where it was put).
bool PlatWindow_CentreDialogs(uint64_t window, PlatDialogPlace& place);

// Brings the window's dialog to the front while it is up: above the window
// that asked and with the keyboard, when the keyboard is that window's (or
// nobody's), with a window manager (asked to activate it) or without one
// (raised and focused here). Called at every poll of a box: a window raised
// again after the box came up (a run's window resized) goes back under it.
void PlatWindow_FrontDialogs(uint64_t window);
// Once the box is answered or taken away: the keyboard goes back to the
// window that asked when the box had it or nobody has it now (the root took
// it as the box went, and without a window manager nothing gives it back).
void PlatWindow_KeyboardBack(uint64_t window);

// While the frames stand still (a modal box is up): the pointer is let go
// by the window that asked. A press of the window holds it until the
// release, which only a frame reads: a box a press brought up would never
// get the click on its button.
void PlatWindow_ReleasePointer(uint64_t window);

// While the frames stand still (a modal box is up): the window's picture as
// the screen shows it now, taken before anything covers it, and put back on
// the window as often as the waiting caller likes, so whatever uncovers the
// window finds the program's picture there. False where it cannot be taken
// (another video driver: a desktop that keeps windows' pictures itself).
bool PlatWindow_HoldPicture(uint64_t window);
void PlatWindow_ShowHeldPicture();
void PlatWindow_ReleasePicture();
