#include "platform/message_box.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/window_internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// For Xlib's process-wide locks, which a fork must not copy held (PlatMessageBox_GuardForks).
#include <X11/Xlibint.h>
#include <pthread.h>
#undef min  // macros of Xlibint.h
#undef max
#endif

namespace {

constexpr int kCentreTries = 200;

SDL_Window* SdlWindow(uint64_t window) {
    PlatWindowRecord* record = window ? PlatWindow_Find(window) : nullptr;
    return record ? record->sdl : nullptr;
}

// SDL shows its X11 box from a child process of the calling thread; the
// only way to take such a box away is to end that child.
void EndChildrenOf(int tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/children", tid);
    std::ifstream children(path);
    for (int pid = 0; children >> pid;)
        if (pid > 0) kill(pid, SIGKILL);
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

// Xlib's lock of its locale data, which it takes before its process-wide
// lock where it takes both (a locale's names become quarks); its own
// headers declare only the other one.
extern "C" LockInfoPtr _Xi18n_lock;

namespace {
// The locks the fork in progress holds, taken in Xlib's order.
thread_local LockInfoPtr t_forkLocks[2] = {nullptr, nullptr};

void TakeXlibLocks() {
    t_forkLocks[0] = _Xi18n_lock;
    t_forkLocks[1] = _Xglobal_lock;
    for (LockInfoPtr lock : t_forkLocks)
        if (lock) _XLockMutex(lock);
}
void ReleaseXlibLocks() {
    for (int k = 1; k >= 0; --k)
        if (t_forkLocks[k]) _XUnlockMutex(t_forkLocks[k]);
    t_forkLocks[0] = t_forkLocks[1] = nullptr;
}
}  // namespace

void PlatMessageBox_GuardForks() {
    static const bool installed = pthread_atfork(TakeXlibLocks, ReleaseXlibLocks, ReleaseXlibLocks) == 0;
    (void)installed;
}
#else
void PlatMessageBox_GuardForks() {}
uint64_t PlatWindow_X11Id(uint64_t) { return 0; }
bool PlatWindow_CentreDialogs(uint64_t, PlatDialogPlace&) { return true; }
void PlatWindow_FrontDialogs(uint64_t) {}
void PlatWindow_KeyboardBack(uint64_t) {}
bool PlatWindow_HoldPicture(uint64_t) { return false; }
void PlatWindow_ShowHeldPicture() {}
void PlatWindow_ReleasePicture() {}
#endif

struct PlatMessageBox::Shared {
    std::atomic<bool> done{false};
    std::atomic<int> answer{-1};
    std::atomic<int> helperTid{0};
};

PlatMessageBox::~PlatMessageBox() { Cancel(); }

bool PlatMessageBox::Start(uint64_t window, PlatMessageBoxKind kind, const std::string& caption,
                           const std::string& text, const std::vector<PlatMessageBoxButton>& buttons) {
    if (m_thread.joinable()) return false;
    PlatMessageBox_GuardForks();
    m_shared = std::make_shared<Shared>();
    m_answer = -1;
    m_window = window;
    m_place = PlatDialogPlace{};
    m_centreTries = 0;
    SDL_Window* parent = SdlWindow(window);
    const Uint32 flags = kind == PlatMessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                         : kind == PlatMessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                               : SDL_MESSAGEBOX_INFORMATION;
    m_thread = std::thread([shared = m_shared, parent, flags, caption, text, buttons] {
        shared->helperTid = int(syscall(SYS_gettid));
        std::vector<SDL_MessageBoxButtonData> data;
        int escape = -1;
        for (const PlatMessageBoxButton& b : buttons) {
            Uint32 keys = (b.returnKey ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
                          (b.escapeKey ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
            data.push_back({keys, b.id, b.label.c_str()});
            if (b.escapeKey) escape = b.id;
        }
        const SDL_MessageBoxData box{flags,           parent,      caption.c_str(), text.c_str(),
                                     int(data.size()), data.data(), nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) == 0) shared->answer = pressed < 0 ? escape : pressed;
        // SDL keeps a per-thread error text for a thread it did not start
        // and frees it only when asked: a box a run shows would leak it.
        SDL_TLSCleanup();
        shared->done = true;
    });
    return true;
}

bool PlatMessageBox::Poll(int* button) {
    if (m_thread.joinable()) {
        if (!m_shared->done) {
            // Looked for a while only: under a desktop that frames its windows
        // the box is the desktop's to place. Once placed, it follows the
        // window (a run room changes the window's size as it starts).
        if (m_place.done || m_centreTries++ < kCentreTries) PlatWindow_CentreDialogs(m_window, m_place);
            PlatWindow_FrontDialogs(m_window);
            return false;
        }
        m_thread.join();
        m_answer = m_shared->answer;
        PlatWindow_KeyboardBack(m_window);
    }
    *button = m_answer;
    return true;
}

void PlatMessageBox::Cancel() {
    if (!m_thread.joinable()) return;
    // The helper names itself before it shows the box. A box that no child
    // process shows cannot be taken away: its helper is left to end with it.
    while (!m_shared->done && m_shared->helperTid == 0) std::this_thread::yield();
    for (int tries = 0; !m_shared->done && tries < 200; ++tries) {
        EndChildrenOf(m_shared->helperTid);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_shared->done) m_thread.join();
    else m_thread.detach();
    m_answer = -1;
}
