#include "platform/message_box.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>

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

bool PlatWindow_CentreDialogs(uint64_t window, PlatDialogPlace& place) {
    SDL_Window* parent = SdlWindow(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!parent || !SDL_GetWindowWMInfo(parent, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    Window own = info.info.x11.window;
    Window root = DefaultRootWindow(display);
    XWindowAttributes ownAttributes;
    if (!XGetWindowAttributes(display, own, &ownAttributes)) return false;
    int x = 0, y = 0;
    Window ignored = 0;
    XTranslateCoordinates(display, own, root, 0, 0, &x, &y, &ignored);
    const PlatDialogPlace now{x, y, ownAttributes.width, ownAttributes.height, true};
    if (place.done && place.x == now.x && place.y == now.y && place.width == now.width && place.height == now.height)
        return true;
    Window rootBack = 0, parentBack = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootBack, &parentBack, &children, &count)) return false;
    bool moved = false;
    for (unsigned k = 0; k < count; ++k) {
        Window transientFor = 0;
        if (children[k] == own || !XGetTransientForHint(display, children[k], &transientFor) || transientFor != own)
            continue;
        XWindowAttributes box;
        if (!XGetWindowAttributes(display, children[k], &box) || box.map_state != IsViewable) continue;
        XMoveWindow(display, children[k], x + (now.width - box.width) / 2, y + (now.height - box.height) / 2);
        moved = true;
    }
    if (children) XFree(children);
    if (!moved) return false;
    XFlush(display);
    place = now;
    return true;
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
            return false;
        }
        m_thread.join();
        m_answer = m_shared->answer;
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
