#include "platform/message_box.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window_internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

constexpr int kCentreTries = 200;

SDL_Window* SdlWindow(uint64_t window) {
    PlatWindowRecord* record = window ? PlatWindow_Find(window) : nullptr;
    return record ? record->sdl : nullptr;
}

}  // namespace

#if defined(SDL_VIDEO_DRIVER_X11)
uint64_t PlatWindow_X11Id(uint64_t window) {
    SDL_Window* sdl = SdlWindow(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return uint64_t(info.info.x11.window);
}

namespace {

bool X11Of(uint64_t window, ::Display*& display, Window& own) {
    SDL_Window* sdl = SdlWindow(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    own = info.info.x11.window;
    return true;
}

// Windows of other programs come and go between two calls: an error about
// one that just went is no error of ours, and must not end the program, as
// Xlib's own handler would.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }
class XErrorsIgnored {
public:
    explicit XErrorsIgnored(::Display* d) : m_display(d) {
        XSync(d, False);
        m_before = XSetErrorHandler(IgnoreXError);
    }
    ~XErrorsIgnored() {
        XSync(m_display, False);
        XSetErrorHandler(m_before);
    }
    XErrorsIgnored(const XErrorsIgnored&) = delete;
    XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

private:
    ::Display* m_display;
    int (*m_before)(::Display*, XErrorEvent*) = nullptr;
};

bool Viewable(::Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// A dialog of the window and the top-level window that holds it: itself,
// or the frame a window manager put around it.
struct Dialog {
    Window client = 0, top = 0;
    int stack = 0;  // the top-level window's place on the screen, from the bottom
};

// The viewable windows transient for `own`, found at the top level or inside
// the frames of a window manager; `ownStack` gets the place of own's top.
std::vector<Dialog> DialogsOf(::Display* d, Window own, int& ownStack) {
    std::vector<Dialog> found;
    ownStack = -1;
    Window rootBack = 0, parentBack = 0, *tops = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootBack, &parentBack, &tops, &count)) return found;
    for (unsigned k = 0; k < count; ++k) {
        // Two levels down reach the client in the frames of the common managers.
        std::vector<Window> level{tops[k]};
        for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
            std::vector<Window> next;
            for (Window w : level) {
                if (w == own) ownStack = int(k);
                Window transientFor = 0;
                if (w != own && XGetTransientForHint(d, w, &transientFor) && transientFor == own && Viewable(d, w)) {
                    found.push_back({w, tops[k], int(k)});
                    continue;
                }
                Window r = 0, p = 0, *children = nullptr;
                unsigned n = 0;
                if (depth < 2 && XQueryTree(d, w, &r, &p, &children, &n))
                    for (unsigned c = 0; c < n; ++c) next.push_back(children[c]);
                if (children) XFree(children);
            }
            level = std::move(next);
        }
    }
    if (tops) XFree(tops);
    return found;
}

// A window manager runs when the root names its check window.
bool WindowManagerRuns(::Display* d) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool runs = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0,
                                         1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
                      data && items == 1;
    if (data) XFree(data);
    return runs;
}

// The windows from w up to its top-level one (itself, or the frame a window
// manager put around it); empty once w has gone.
std::vector<Window> UpFrom(::Display* d, Window w) {
    std::vector<Window> up;
    for (int depth = 0; w && depth < 8; ++depth) {
        Window r = 0, p = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &p, &children, &n)) return {};
        if (children) XFree(children);
        up.push_back(w);
        if (p == r) return up;
        w = p;
    }
    return {};
}

// w is `top` or lies inside it.
bool Within(::Display* d, Window w, Window top) {
    const std::vector<Window> up = UpFrom(d, w);
    return std::find(up.begin(), up.end(), top) != up.end();
}

Window TopOf(::Display* d, Window w) {
    const std::vector<Window> up = UpFrom(d, w);
    return up.empty() ? 0 : up.back();
}

// The places on the screen, from the bottom, of two top-level windows; -1
// for one that is not there.
void Stacks(::Display* d, Window a, Window b, int& stackA, int& stackB) {
    stackA = stackB = -1;
    Window r = 0, p = 0, *tops = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &r, &p, &tops, &n)) return;
    for (unsigned k = 0; k < n; ++k) {
        if (a && tops[k] == a) stackA = int(k);
        if (b && tops[k] == b) stackB = int(k);
    }
    if (tops) XFree(tops);
}

// The dialog brought forward last. A walk of every window on the screen at
// each poll would cost a run's frames on a desktop of many windows, so the
// dialog is looked for again only while none is known or once the known one
// has gone; one box is up at a time, so none can come beside it. Only its
// window is kept: the frame that holds it is asked again at every poll, as a
// manager frames a box a moment after it shows.
struct FrontDialog {
    Window own = 0, client = 0;
};
FrontDialog g_front;

bool StillDialogOf(::Display* d, Window own, Window client) {
    Window transientFor = 0;
    return client && Viewable(d, client) && XGetTransientForHint(d, client, &transientFor) && transientFor == own;
}

// The window's dialog on the screen now, 0 when none is.
Window FrontDialogOf(::Display* d, Window own) {
    if (g_front.own == own && StillDialogOf(d, own, g_front.client)) return g_front.client;
    int ignored = -1;
    const std::vector<Dialog> dialogs = DialogsOf(d, own, ignored);
    g_front = dialogs.empty() ? FrontDialog{} : FrontDialog{own, dialogs.back().client};
    return g_front.client;
}

}  // namespace

bool PlatWindow_CentreDialogs(uint64_t window, PlatDialogPlace& place) {
    ::Display* display = nullptr;
    Window own = 0;
    if (!X11Of(window, display, own)) return true;
    Window root = DefaultRootWindow(display);
    XWindowAttributes ownAttributes;
    if (!XGetWindowAttributes(display, own, &ownAttributes)) return false;
    int x = 0, y = 0;
    Window ignored = 0;
    XTranslateCoordinates(display, own, root, 0, 0, &x, &y, &ignored);
    const PlatDialogPlace now{x, y, ownAttributes.width, ownAttributes.height, true};
    if (place.done && place.x == now.x && place.y == now.y && place.width == now.width && place.height == now.height)
        return true;
    XErrorsIgnored trap(display);
    int ownStack = -1;
    const std::vector<Dialog> dialogs = DialogsOf(display, own, ownStack);
    for (const Dialog& dialog : dialogs) {
        XWindowAttributes box;
        if (!XGetWindowAttributes(display, dialog.client, &box)) continue;
        XMoveWindow(display, dialog.client, x + (now.width - box.width) / 2, y + (now.height - box.height) / 2);
    }
    if (dialogs.empty()) return false;
    XFlush(display);
    place = now;
    return true;
}

void PlatWindow_FrontDialogs(uint64_t window) {
    ::Display* display = nullptr;
    Window own = 0;
    if (!X11Of(window, display, own)) return;
    XErrorsIgnored trap(display);
    Dialog dialog;
    dialog.client = FrontDialogOf(display, own);
    if (!dialog.client) return;
    dialog.top = TopOf(display, dialog.client);
    int ownStack = -1;
    Stacks(display, TopOf(display, own), dialog.top, ownStack, dialog.stack);
    if (dialog.stack < 0) return;  // gone meanwhile
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The keyboard is taken only from the window that asked (or from no
    // window: the root has it once a box before this one went): a student
    // who went to another program keeps it there.
    const bool ours = focus == None || focus == PointerRoot || focus == DefaultRootWindow(display) ||
                      Within(display, focus, own) ||
                      (ownStack >= 0 && Within(display, own, focus));
    const bool under = ownStack > dialog.stack;
    if (!ours && !under) return;
    if (Within(display, focus, dialog.client) && !under) return;
    if (WindowManagerRuns(display)) {
        // The manager raises and focuses the windows it frames when asked.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = dialog.client;
        e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;  // asked by an application
        e.xclient.data.l[1] = CurrentTime;
        e.xclient.data.l[2] = long(own);
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XRaiseWindow(display, dialog.client);
    } else {
        XRaiseWindow(display, dialog.top);
    }
    // A box that takes no focus from the manager (SDL's says nothing of its
    // input) is given the keyboard itself.
    if (ours) XSetInputFocus(display, dialog.client, RevertToParent, CurrentTime);
    XFlush(display);
}

void PlatWindow_KeyboardBack(uint64_t window) {
    ::Display* display = nullptr;
    Window own = 0;
    if (!X11Of(window, display, own)) return;
    XErrorsIgnored trap(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window box = g_front.own == own ? g_front.client : 0;
    g_front = FrontDialog{};
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(display) ||
        (box && (focus == box || Within(display, focus, box))))
        XSetInputFocus(display, own, RevertToParent, CurrentTime);
    XFlush(display);
}

void PlatWindow_ReleasePointer(uint64_t window) {
    ::Display* display = nullptr;
    Window own = 0;
    if (!X11Of(window, display, own)) return;
    // Only a grab of this program's is let go; none is no error.
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
}

namespace {
struct HeldPicture {
    Display* display = nullptr;
    Window window = 0;
    XImage* image = nullptr;
    GC gc = nullptr;
};
HeldPicture g_held;
}  // namespace

bool PlatWindow_HoldPicture(uint64_t window) {
    PlatWindow_ReleasePicture();
    SDL_Window* sdl = SdlWindow(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, info.info.x11.window, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return false;
    g_held = {display, info.info.x11.window, image, XCreateGC(display, info.info.x11.window, 0, nullptr)};
    return true;
}

void PlatWindow_ShowHeldPicture() {
    if (!g_held.image) return;
    XPutImage(g_held.display, g_held.window, g_held.gc, g_held.image, 0, 0, 0, 0, unsigned(g_held.image->width),
              unsigned(g_held.image->height));
    XFlush(g_held.display);
}

void PlatWindow_ReleasePicture() {
    if (g_held.image) XDestroyImage(g_held.image);
    if (g_held.gc) XFreeGC(g_held.display, g_held.gc);
    g_held = HeldPicture{};
}

#else
uint64_t PlatWindow_X11Id(uint64_t) { return 0; }
bool PlatWindow_CentreDialogs(uint64_t, PlatDialogPlace&) { return true; }
void PlatWindow_FrontDialogs(uint64_t) {}
void PlatWindow_KeyboardBack(uint64_t) {}
void PlatWindow_ReleasePointer(uint64_t) {}
bool PlatWindow_HoldPicture(uint64_t) { return false; }
void PlatWindow_ShowHeldPicture() {}
void PlatWindow_ReleasePicture() {}
#endif

namespace {

std::string g_boxProgram;

const char* KindWord(PlatMessageBoxKind kind) {
    return kind == PlatMessageBoxKind::Error     ? "error"
           : kind == PlatMessageBoxKind::Warning ? "warning"
                                                 : "information";
}

// The program's argument for the text: one argument holds at most 128 KiB,
// and no box shows more than a screen of it. Cut on a character's start.
std::string TextArgument(const std::string& text) {
    constexpr size_t kMost = 64 * 1024;
    if (text.size() <= kMost) return text;
    size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string BoxProgram() {
    if (!g_boxProgram.empty()) return g_boxProgram;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : (self.parent_path() / "orvena-box").string();
}

}  // namespace

void PlatMessageBox_SetProgram(const std::string& path) { g_boxProgram = path; }

PlatMessageBox::~PlatMessageBox() { Cancel(); }

bool PlatMessageBox::Start(uint64_t window, PlatMessageBoxKind kind, const std::string& caption,
                           const std::string& text, const std::vector<PlatMessageBoxButton>& buttons) {
    if (Open()) return false;
    m_answer = -1;
    m_escape = -1;
    m_failed = false;
    m_window = window;
    m_place = PlatDialogPlace{};
    m_centreTries = 0;
    std::vector<std::string> argv = {BoxProgram(), std::to_string(PlatWindow_X11Id(window)),
                                     KindWord(kind), caption, TextArgument(text)};
    for (const PlatMessageBoxButton& b : buttons) {
        argv.insert(argv.end(), {std::to_string(b.id), std::string(b.returnKey ? "r" : "") + (b.escapeKey ? "e" : ""),
                                 b.label});
        if (b.escapeKey) m_escape = b.id;
    }
    m_failed = !DialogProcess_Start(&m_process, argv);
    return !m_failed;
}

bool PlatMessageBox::Poll(int* button) {
    if (Open()) {
        // Looked for a while only: under a desktop that frames its windows
        // the box is the desktop's to place. Once placed, it follows the
        // window (a run room changes the window's size as it starts).
        if (m_place.done || m_centreTries++ < kCentreTries) PlatWindow_CentreDialogs(m_window, m_place);
        PlatWindow_FrontDialogs(m_window);
        if (!DialogProcess_Poll(&m_process)) return false;
        PlatWindow_KeyboardBack(m_window);
        // The answer is the line it wrote; anything else showed no box.
        char* end = nullptr;
        const long pressed = std::strtol(m_process.text.c_str(), &end, 10);
        const bool answered = m_process.status == 0 && end != m_process.text.c_str() && (*end == '\n' || !*end);
        m_failed = !answered;
        m_answer = !answered ? -1 : pressed < 0 ? m_escape : int(pressed);
    }
    *button = m_answer;
    return true;
}

void PlatMessageBox::Cancel() {
    // The box program takes its box with it.
    if (Open()) DialogProcess_Cancel(&m_process);
    m_answer = -1;
}
