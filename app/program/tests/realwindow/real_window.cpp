// The real-window test layer (see real_window.h): processes, the X server
// connection, pixels and files.
#include "app/program/tests/realwindow/real_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The connection sits in rw.x as an untyped pointer. Rw_Stop sets it back to null after closing,
// so nothing that calls Xlib through this cast may run after it.
Display* Dpy(RealWindow& rw) { return static_cast<Display*>(rw.x); }

// A window that vanished between two calls is not the test's fault to report
// from inside Xlib: the calls' own results say what is missing.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A file that cannot be opened reads as empty text, so a caller polling for a file the program has
// yet to write just sees no match. Binary mode keeps each \r in place.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary, closed at the end of its statement, so the text is on file when this
// returns. Rw_SetClipboard needs that, since xclip then opens the file by name.
void WriteWhole(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Starts a program with the given environment changes (empty value: unset).
// The child dies with the test process, so a crashed case leaves nothing
// behind. `keepFd` stays open across exec; `output` takes stdout and stderr.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& output, int keepFd = -1, const std::string& workDir = "") {
    // Taken before the fork, so the child can tell below whether its parent is still the test
    // process.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect sends no death signal; the changed parent id is
    // then the one trace of it, and the child leaves by itself.
    if (getppid() != parent) _exit(126);
    for (const auto& [name, value] : env) {
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
    if (!output.empty()) {
        // Append mode lets programs that share a log, such as the successive xdotool runs, add to
        // it instead of wiping what the last one said.
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // The test's own descriptors, such as its X connection, must not leak into the child. Xvfb's
    // end of the number pipe is the one exception, passed as `keepFd`.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(125);
    std::vector<char*> args;
    // execvp wants a null-terminated array of char pointers. They point into `argv`, which stays
    // alive until the program is replaced.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached when execvp failed, for instance because the program is not installed. _exit skips
    // the exit handlers and buffered output copied from the test process, which would otherwise
    // run or print twice.
    _exit(127);
}

// Ends a child: a polite signal, a grace period, then a kill.
void Reap(pid_t& pid, double graceSeconds) {
    // Zero marks a child already ended and -1 a failed fork, so both are passed over. Because the
    // pid is zeroed at the end, Rw_EndProgram and Rw_Stop can both reap the same program.
    if (pid <= 0) return;
    int status = 0;
    // A result of 0 means still running. A child that has already ended is collected by this very
    // call and gets no signal.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGTERM);
        const double end = Rw_Now() + graceSeconds;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Rw_Now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    pid = 0;
}

// The display number Xvfb writes once it accepts connections; -1 when it
// did not start within the time.
int StartServer(RealWindow& rw) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // With -displayfd the server picks a free display number itself and writes it to the pipe, so
    // cases running side by side do not fight over one number.
    rw.xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                     "-noreset"},
                    {}, rw.folder + "/xvfb.log", fds[1]);
    // The test's copy of the write end must go: while it is open, a server that dies early would
    // not end the pipe, and the loop below would wait its full 30 seconds.
    close(fds[1]);
    std::string digits;
    const double end = Rw_Now() + 30;
    while (Rw_Now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        // The wait is cut into slices of 100 ms so the deadline is looked at even when nothing
        // arrives.
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        // The number comes one character at a time up to the line break: '1', '0', '\n' gives "10"
        // and so display 10.
        digits += c;
    }
    close(fds[0]);
    if (digits.empty()) return -1;
    return std::atoi(digits.c_str());
}

long WindowPid(Display* d, Window w) {
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands over 32-bit property items as C longs, 8 bytes each on 64-bit Linux, so the
        // data is read as unsigned long and not as uint32_t.
        if (count == 1 && format == 32) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The first frame has come when the client area holds more than one colour.
bool FirstFrameShown(RealWindow& rw) {
    const RwImage shot = Rw_Shot(rw);
    std::set<uint32_t> colours;
    // A sparse grid is enough and keeps the polling cheap: a client area of 1300 by 700 is sampled
    // at 32 columns and 19 rows, 608 pixels. An empty shot yields no colour and so counts as no
    // frame.
    for (int y = 0; y < shot.height; y += 37)
        for (int x = 0; x < shot.width; x += 41) colours.insert(shot.Pixel(x, y));
    return colours.size() > 1;
}

void WritePng(const std::string& path, const RwImage& image) {
    std::vector<uint8_t> bytes(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0; i < image.rgb.size(); ++i) {
        // Each pixel is 0xRRGGBB, so 0x2A6FE0 becomes the bytes 2A, 6F, E0. Rows are packed
        // without padding, which the row stride of 0 in the write call below stands for.
        bytes[i * 3] = static_cast<uint8_t>(image.rgb[i] >> 16);
        bytes[i * 3 + 1] = static_cast<uint8_t>(image.rgb[i] >> 8);
        bytes[i * 3 + 2] = static_cast<uint8_t>(image.rgb[i]);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr);
}

std::string Property(Display* d, Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Text comes back as it is and a single 32-bit value as decimal digits. Anything else
        // leaves the result empty, which callers take as "not there", so a number can be passed to
        // std::stol or std::stoul once the text is known not to be empty.
        if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
        else if (format == 32 && count == 1) text = std::to_string(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return text;
}

// The client windows of a top-level window: itself when it is one (it has a
// title or a process), else those a window manager's frame holds.
void Clients(Display* d, Window w, int depth, std::vector<Window>& found) {
    // The search stops at the first window that qualifies, so a client's own inner windows are not
    // listed as further clients.
    if (!Property(d, w, "WM_NAME", AnyPropertyType).empty() || !Property(d, w, "_NET_WM_PID", XA_CARDINAL).empty()) {
        found.push_back(w);
        return;
    }
    // The depth bounds the walk: TopLevels passes 3, so a client is found up to three levels below
    // the top-level window.
    if (depth == 0) return;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) Clients(d, children[i], depth - 1, found);
    if (children) XFree(children);
}

// The screen's top-level windows, bottom first, each with its clients.
std::vector<std::pair<Window, std::vector<Window>>> TopLevels(Display* d) {
    std::vector<std::pair<Window, std::vector<Window>>> levels;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return levels;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        // Unmapped windows are left out, so an index in the result is a place among the visible
        // windows only. Rw_Boxes and Rw_WindowStack both use that index as the stacking order,
        // where higher is nearer the viewer.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        std::vector<Window> clients;
        Clients(d, children[i], 3, clients);
        levels.push_back({children[i], clients});
    }
    if (children) XFree(children);
    return levels;
}

// The program's viewable top-level window (inside its frame under a window
// manager), 0 while it has none.
Window FindWindow(RealWindow& rw) {
    Display* d = Dpy(rw);
    for (const auto& level : TopLevels(d))
        for (Window w : level.second) {
            XWindowAttributes a;
            // The process id is compared first, so windows of the window manager or of another
            // program are not mistaken for the editor's.
            if (WindowPid(d, w) == rw.program && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
    return 0;
}

bool WindowManagerRuns(RealWindow& rw) {
    // A window manager that follows the EWMH convention sets this property on the root window once
    // it is in charge, so its presence tells that the manager is ready, not merely started.
    return !Property(Dpy(rw), DefaultRootWindow(Dpy(rw)), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

}  // namespace

std::vector<RwBox> Rw_Boxes(RealWindow& rw) {
    Display* d = Dpy(rw);
    std::vector<RwBox> boxes;
    const auto levels = TopLevels(d);
    for (size_t i = 0; i < levels.size(); ++i)
        for (Window w : levels[i].second) {
            XWindowAttributes a;
            if (w == rw.window || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
            RwBox box;
            box.id = w;
            // The UTF-8 title is preferred; the older WM_NAME serves windows that set nothing
            // else.
            box.title = Property(d, w, "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False));
            if (box.title.empty()) box.title = Property(d, w, "WM_NAME", AnyPropertyType);
            const std::string pid = Property(d, w, "_NET_WM_PID", XA_CARDINAL);
            box.pid = pid.empty() ? -1 : std::stol(pid);
            Window child;
            // Under a window manager a client's own x and y are relative to its frame, so the
            // position is translated to the screen's coordinates.
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &box.x, &box.y, &child);
            box.width = a.width;
            box.height = a.height;
            box.stack = int(i);
            boxes.push_back(box);
        }
    return boxes;
}

int Rw_WindowStack(RealWindow& rw) {
    const auto levels = TopLevels(Dpy(rw));
    for (size_t i = 0; i < levels.size(); ++i)
        for (Window w : levels[i].second)
            if (w == rw.window) return int(i);
    return -1;
}

unsigned long Rw_Focus(RealWindow& rw) {
    Display* d = Dpy(rw);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    std::set<Window> clients;
    for (const auto& level : TopLevels(d)) clients.insert(level.second.begin(), level.second.end());
    // The keyboard may be on an inner window of a client, so the walk climbs from parent to parent
    // until it meets a known client, and gives up below the root. No focus and PointerRoot are not
    // real windows and skip the walk.
    for (Window w = focus; w && w != PointerRoot;) {
        if (clients.count(w)) return w;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root) break;
        w = parent;
    }
    // A toolkit may keep the keyboard on a window of its own beside its
    // client's: the manager says which client it made active.
    const std::string active = Property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return WindowManagerRuns(rw) && !active.empty() ? std::stoul(active) : focus;
}

std::string Rw_CommandLine(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string line = text.str();
    // The kernel ends each argument with a zero byte. Line breaks in their place make the
    // arguments readable and searchable one to a line.
    for (char& c : line)
        if (c == '\0') c = '\n';
    return line;
}

uint32_t RwImage::Pixel(int x, int y) const {
    // The top byte is set here, while the pixels Rw_Shot stores use 24 bits, so a coordinate
    // outside the shot equals no colour in it, black included.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
    return rgb[static_cast<size_t>(y) * width + x];
}

// The right and bottom bounds are exclusive: (50, 50, 200, 66) covers 150 by 16 pixels. The part
// of the area outside the shot adds nothing.
int RwImage::Count(int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height && test(rgb[static_cast<size_t>(y) * width + x])) ++n;
    return n;
}

double Rw_Now() {
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Rw_WaitFor(const std::function<bool()>& condition, double seconds) {
    const double end = Rw_Now() + seconds;
    for (;;) {
        if (condition()) return true;
        // The clock is read after a failed try, so the condition is tested at least once, and one
        // slow test can carry the wait past `seconds`.
        if (Rw_Now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Rw_Settle(RealWindow& rw) {
    // The window is nudged by a pixel: the editor's own move back shows the
    // moment has passed. When it passed before the nudge, nothing moves it
    // back, and the layer does after a while.
    int x0 = 0, y0 = 0;
    Window child;
    Display* d = Dpy(rw);
    XTranslateCoordinates(d, rw.window, DefaultRootWindow(d), 0, 0, &x0, &y0, &child);
    XMoveWindow(d, rw.window, x0 + 1, y0 + 1);
    // XSync returns once the server has handled the move, so the first look below cannot find the
    // old position and take it for the editor's move back.
    XSync(d, False);
    auto at = [&](int x, int y) {
        int ox = 0, oy = 0;
        XTranslateCoordinates(d, rw.window, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
        return ox == x && oy == y;
    };
    if (!Rw_WaitFor([&] { return at(x0, y0); }, 10)) {
        XMoveWindow(d, rw.window, x0, y0);
        XSync(d, False);
        Rw_WaitFor([&] { return at(x0, y0); }, 5);
    }
}

// The steps build on each other: folder, X server, connection, window manager, the program's
// files, the program, its window, its first frame. A failure returns at once with its reason in
// rw.failure and leaves what was started in `rw`, for Rw_Stop to end.
bool Rw_Start(RealWindow& rw, const RwOptions& options) {
    std::string pattern = (fs::temp_directory_path() / "orvena-realwindow-XXXXXX").string();
    // mkdtemp replaces the X's in `pattern` itself, so afterwards it holds the folder's real name.
    if (!mkdtemp(pattern.data())) {
        rw.failure = "cannot make a temporary folder";
        return false;
    }
    rw.folder = pattern;
    const int number = StartServer(rw);
    if (number < 0) {
        // `noServer` is what separates a machine that cannot run these cases from a program that
        // fails: StartOrvena skips the case for the first and fails it for the second.
        rw.noServer = true;
        rw.failure = "no X server could be started (Xvfb missing or refused to start): " +
                     ReadWhole(rw.folder + "/xvfb.log");
        return false;
    }
    rw.display = ":" + std::to_string(number);
    // Xlib's default handler ends the whole process on a protocol error. The handler is
    // process-wide and is set before the connection opens.
    XSetErrorHandler(IgnoreXError);
    Rw_WaitFor([&] { return (rw.x = XOpenDisplay(rw.display.c_str())) != nullptr; }, 10);
    if (!rw.x) {
        rw.noServer = true;
        rw.failure = "Xvfb started on " + rw.display + " but takes no connection";
        return false;
    }
    if (options.windowManager) {
        rw.manager = Spawn({"openbox", "--sm-disable"}, {{"DISPLAY", rw.display}, {"HOME", rw.folder + "/home"}},
                           rw.folder + "/openbox.log");
        if (!Rw_WaitFor([&] { return WindowManagerRuns(rw); }, 30)) {
            rw.failure = "no window manager came up (openbox, installed by scripts/setup): " +
                         ReadWhole(rw.folder + "/openbox.log");
            return false;
        }
    }

    const std::string data = rw.folder + "/data";
    rw.saveArea = data + "/ORVENA";
    fs::create_directories(rw.saveArea);
    fs::create_directories(rw.folder + "/home");
    // The files must be in place before the program starts. A given setting.ini wins over
    // `firstRun`, and `saveFiles` is written last, so an entry of the same name replaces what was
    // written here.
    if (!options.settingIni.empty()) WriteWhole(rw.saveArea + "/setting.ini", options.settingIni);
    else if (!options.firstRun) WriteWhole(rw.saveArea + "/setting.ini", "[Orvena]\r\nprima_volta=\"0\"\r\n");
    for (const auto& [name, text] : options.saveFiles) WriteWhole(rw.saveArea + "/" + name, text);

    // ORVENA_REALWINDOW_PROGRAM tries the cases on another build of the program.
    const char* other = std::getenv("ORVENA_REALWINDOW_PROGRAM");
    const fs::path program = other && *other ? other : ORVENA_PROGRAM;
    std::vector<std::pair<std::string, std::string>> environment = {{"DISPLAY", rw.display},
                                                                     {"XDG_DATA_HOME", data},
                                                                     {"HOME", rw.folder + "/home"},
                                                                     {"SDL_VIDEODRIVER", ""},
                                                                     {"SDL_AUDIODRIVER", "dummy"}};
    // Spawn applies the pairs in order, so a case's own value for a name overrides the one set
    // above. The empty SDL_VIDEODRIVER removes the variable, leaving SDL to choose its driver.
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    rw.program = Spawn({program.string()}, environment, rw.folder + "/orvena.log", -1, program.parent_path().string());
    // The wait also ends when the program does, to spare a minute on a crash at startup. That is
    // why the check below looks at rw.window as well as at `shown`.
    const bool shown = Rw_WaitFor(
        [&] { return !Rw_Running(rw) || (rw.window = FindWindow(rw)) != 0; }, 60);
    if (!shown || !rw.window) {
        rw.failure = "orvena showed no window: " + Rw_Log(rw);
        return false;
    }
    if (!Rw_WaitFor([&] { return !Rw_Running(rw) || FirstFrameShown(rw); }, 60) || !Rw_Running(rw)) {
        rw.failure = "orvena drew no frame: " + Rw_Log(rw);
        return false;
    }
    Rw_Settle(rw);
    // No window manager gives the focus: take it as a click on the window would.
    XRaiseWindow(Dpy(rw), rw.window);
    XSetInputFocus(Dpy(rw), rw.window, RevertToPointerRoot, CurrentTime);
    XSync(Dpy(rw), False);
    return true;
}

std::string Rw_EndProgram(RealWindow& rw) {
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized program's end scans its whole heap for leaks.
    Reap(rw.program, 60);
#else
    // The program must have ended before its log is read, because a sanitizer writes its leak
    // report on the way out.
    Reap(rw.program, 5);
#endif
    const std::string log = Rw_Log(rw);
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "}) {
        const size_t at = log.find(mark);
        // The report starts at the beginning of the line that holds the mark, so the file name
        // before ": runtime error: " is kept. In "a\nx.cpp:3: runtime error: y" the line break is
        // at 1 and the text is taken from 2.
        if (at != std::string::npos) return log.substr(log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1);
    }
    return "";
}

// The order matters: the programs that use the display end first, then the test's own connection
// closes, and the server goes last. The checks on each part let this run after an Rw_Start that
// stopped halfway.
void Rw_Stop(RealWindow& rw, bool keep) {
    Reap(rw.program, 5);
    Reap(rw.manager, 5);
    if (rw.x) XCloseDisplay(Dpy(rw));
    rw.x = nullptr;
    Reap(rw.xvfb, 5);
    if (!rw.folder.empty() && !keep) {
        std::error_code ignored;
        fs::remove_all(rw.folder, ignored);
    }
}

int Rw_Xdotool(RealWindow& rw, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = Spawn(argv, {{"DISPLAY", rw.display}}, rw.folder + "/xdotool.log");
    int status = 0;
    // Waiting for xdotool keeps the input in the order of the calls. The result is its exit
    // status, 127 when it could not be executed and -1 when a signal ended it.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Rw_SetClipboard(RealWindow& rw, const std::string& text) {
    const std::string file = rw.folder + "/clipboard.txt";
    WriteWhole(file, text);
    pid_t pid = Spawn({"xclip", "-selection", "clipboard", "-i", file}, {{"DISPLAY", rw.display}}, rw.folder + "/xclip.log");
    int status = 0;
    // xclip stays in the background to serve the selection, so this wait covers its foreground
    // process, which leaves once the text is taken.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Rw_Type(RealWindow& rw, const std::string& text, int delayMs) {
    // xdotool types a line break as Linefeed, which no keyboard has: the
    // breaks go as Return, between the lines' own runs.
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The "--" keeps a line that starts with a dash from being read as an option. For
        // "ab\n\nc" the calls are: type ab, Return, Return, type c.
        if (!line.empty()) Rw_Xdotool(rw, {"type", "--delay", std::to_string(delayMs), "--", line});
        if (end == std::string::npos) break;
        Rw_Key(rw, "Return", delayMs);
        start = end + 1;
    }
}

void Rw_Key(RealWindow& rw, const std::string& keys, int delayMs) {
    std::vector<std::string> args{"key", "--delay", std::to_string(delayMs)};
    std::istringstream in(keys);
    // Keys are separated by blanks and pressed in order within one xdotool run; a combination such
    // as ctrl+a is a single word.
    for (std::string k; in >> k;) args.push_back(k);
    Rw_Xdotool(rw, args);
}

// Finds out where the cursor is by typing there: for "abc" and cursor 1 the crash copy must become
// "aQbc", and "abc" again after BackSpace. `text` uses bare line breaks, since each \r is removed
// from the copy, and `cursor` may not exceed its length, or substr throws. `seen` keeps the last
// copy read, for the caller's message.
bool Rw_CursorAt(RealWindow& rw, const std::string& text, size_t cursor, std::string& seen) {
    const auto copyIs = [&](const std::string& expected) {
        return Rw_WaitFor([&] {
            seen = Rw_Backup(rw);
            std::erase(seen, '\r');
            return seen == expected;
        });
    };
    Rw_Type(rw, "Q", 30);
    if (!copyIs(text.substr(0, cursor) + "Q" + text.substr(cursor))) return false;
    Rw_Key(rw, "BackSpace", 40);
    return copyIs(text);
}

void Rw_MoveWindowPointer(RealWindow& rw, int x, int y) {
    Rw_Xdotool(rw, {"mousemove", "--window", std::to_string(rw.window), std::to_string(x), std::to_string(y)});
}

void Rw_ClickWindow(RealWindow& rw, int x, int y, int button) {
    const std::string b = std::to_string(button);
    // The button stays down for 0.1 seconds, so a program that looks at it once a frame sees it
    // pressed. The coordinates are the window's pixels; Rw_Click is the one that takes room
    // coordinates.
    Rw_Xdotool(rw, {"mousemove", "--window", std::to_string(rw.window), std::to_string(x), std::to_string(y), "sleep",
                    "0.05", "mousedown", b, "sleep", "0.1", "mouseup", b});
}

// Press and release follow each other without a pause, so both can fall within one frame.
void Rw_TapWindow(RealWindow& rw, int x, int y) {
    Rw_Xdotool(rw, {"mousemove", "--window", std::to_string(rw.window), std::to_string(x), std::to_string(y), "click",
                    "1"});
}

bool Rw_AtOnce(RealWindow& rw, const std::function<void()>& send) {
    if (rw.program <= 0 || kill(rw.program, SIGSTOP) != 0) return false;
    // The stop is seen in the process's state before anything is sent.
    const std::string stat = "/proc/" + std::to_string(rw.program) + "/stat";
    const bool stopped = Rw_WaitFor([&] {
        const std::string line = ReadWhole(stat);
        // The program's name stands in parentheses and may itself contain some, so the last one is
        // sought. In "123 (orvena) T 1" it is at 11, and the state letter two further on, at 13.
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
    });
    // The server holds what is sent for the stopped program, which takes it
    // all in its next gathering of the window's input.
    if (stopped) send();
    // Sent whether or not the stop was seen, so the program is not left frozen.
    kill(rw.program, SIGCONT);
    return stopped;
}

void Rw_Click(RealWindow& rw, int x, int y, int button) {
    // The room's size is the fallback: Rw_ClientSize leaves both values alone when it fails, and
    // the mapping then changes nothing.
    int w = kRwRoomWidth, h = kRwRoomHeight;
    Rw_ClientSize(rw, w, h);
    // Maps the centre of a room pixel to the window: in a window 975 wide for a room of 1300, x
    // 330 gives (321750 + 487) / 1300 = 247. At full size each coordinate maps to itself.
    Rw_ClickWindow(rw, (x * w + w / 2) / kRwRoomWidth, (y * h + h / 2) / kRwRoomHeight, button);
}

void Rw_HoldClick(RealWindow& rw, int x, int y, const char* seconds) {
    int w = kRwRoomWidth, h = kRwRoomHeight;
    Rw_ClientSize(rw, w, h);
    // Move, press, pause and release go in a single xdotool run, so starting further processes
    // does not lengthen the hold.
    Rw_Xdotool(rw, {"mousemove", "--window", std::to_string(rw.window), std::to_string((x * w + w / 2) / kRwRoomWidth),
                    std::to_string((y * h + h / 2) / kRwRoomHeight), "mousedown", "1", "sleep", seconds, "mouseup", "1"});
}

void Rw_DragWindow(RealWindow& rw, int x0, int y0, int x1, int y1) {
    const std::string w = std::to_string(rw.window);
    // The stop halfway gives the program a movement with the button down before the end point, and
    // the pauses let it draw frames in between.
    Rw_Xdotool(rw, {"mousemove", "--window", w, std::to_string(x0), std::to_string(y0), "mousedown", "1", "sleep",
                    "0.2", "mousemove", "--window", w, std::to_string((x0 + x1) / 2), std::to_string((y0 + y1) / 2),
                    "sleep", "0.2", "mousemove", "--window", w, std::to_string(x1), std::to_string(y1), "sleep", "0.2",
                    "mouseup", "1"});
}

bool Rw_ClientSize(RealWindow& rw, int& width, int& height) {
    XWindowAttributes a;
    if (!rw.x || !XGetWindowAttributes(Dpy(rw), rw.window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
}

void Rw_Resize(RealWindow& rw, int width, int height) {
    // This is a request that a window manager may change and the program answers later, so callers
    // poll Rw_ClientSize before relying on the new size.
    XResizeWindow(Dpy(rw), rw.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(Dpy(rw), False);

}

void Rw_Close(RealWindow& rw) {
    Display* d = Dpy(rw);
    XEvent e{};
    // This is the message a window manager sends for its close button. The window is not destroyed
    // from here: the program receives the request and decides what to do.
    e.xclient.type = ClientMessage;
    e.xclient.window = rw.window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, rw.window, False, NoEventMask, &e);
    XSync(d, False);
}

bool Rw_Running(RealWindow& rw) {
    if (rw.program <= 0) return false;
    int status = 0;
    // Collecting an ended child works once, so its status is stored and the pid zeroed; a later
    // signal then cannot hit another process that got the same number. An end by signal 11 is
    // stored as 128 + 11 = 139.
    const pid_t done = waitpid(rw.program, &status, WNOHANG);
    if (done == 0) return true;
    rw.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    rw.program = 0;
    return false;
}

int Rw_ExitStatus(RealWindow& rw) { return Rw_Running(rw) ? -1 : rw.exitStatus; }

std::string Rw_Title(RealWindow& rw) {
    Display* d = Dpy(rw);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, rw.window, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

RwImage Rw_Shot(RealWindow& rw, const std::string& file) {
    RwImage shot;
    Display* d = Dpy(rw);
    XWindowAttributes a;
    if (!d || !XGetWindowAttributes(d, rw.window, &a)) return shot;
    // The picture is taken from the root window, so a box lying over the program's window appears
    // in the shot as it does on the screen.
    const Window root = DefaultRootWindow(d);
    int ox = 0, oy = 0;
    Window child;
    XTranslateCoordinates(d, rw.window, root, 0, 0, &ox, &oy, &child);
    // The root holds what the screen shows; the window may reach past its edges.
    const int x0 = std::max(ox, 0), y0 = std::max(oy, 0);
    const int x1 = std::min(ox + a.width, DisplayWidth(d, DefaultScreen(d)));
    const int y1 = std::min(oy + a.height, DisplayHeight(d, DefaultScreen(d)));
    shot.width = a.width;
    shot.height = a.height;
    // The shot keeps the window's full size, so coordinates stay the window's own; the part beyond
    // the screen's edges remains 0, black.
    shot.rgb.assign(static_cast<size_t>(a.width) * a.height, 0);
    if (x1 > x0 && y1 > y0) {
        XImage* image = XGetImage(d, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                                  AllPlanes, ZPixmap);
        if (image) {
            for (int y = 0; y < y1 - y0; ++y)
                for (int x = 0; x < x1 - x0; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    // The shifts assume red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
                    // the usual layout of a 24-bit screen like the one StartServer asks for.
                    const uint32_t r = (p & image->red_mask) >> 16, g = (p & image->green_mask) >> 8,
                                   b = p & image->blue_mask;
                    // The offsets turn image coordinates into window ones: with the window at ox =
                    // -10, x0 is 0 and the image's column 0 lands in the shot's column 10.
                    shot.rgb[static_cast<size_t>(y + y0 - oy) * a.width + (x + x0 - ox)] = (r << 16) | (g << 8) | b;
                }
            XDestroyImage(image);
        }
    }
    if (!file.empty()) WritePng(rw.folder + "/" + file, shot);
    return shot;
}

std::string Rw_Crlf(const std::string& lines) {
    std::string out;
    for (char c : lines) {
        // Input must have bare line breaks: one that already has \r\n would come out as \r\r\n.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Rw_Backup(RealWindow& rw) { return Rw_SaveFile(rw, "backup.txt"); }
std::string Rw_SaveFile(RealWindow& rw, const std::string& name) { return ReadWhole(rw.saveArea + "/" + name); }
std::string Rw_Log(RealWindow& rw) { return ReadWhole(rw.folder + "/orvena.log"); }

bool RealWindowTest::StartOrvena(const RwOptions& options) {
    if (Rw_Start(rw, options)) return true;
    if (rw.noServer) {
        // Said on a line of its own so a log reader sees why nothing ran.
        std::printf("realwindow: SKIPPED: %s\n", rw.failure.c_str());
        // GTEST_SKIP returns from the function it stands in and so needs one returning void, which
        // the lambda provides. The test body itself goes on, so it has to return when this gives
        // false.
        [this] { GTEST_SKIP() << rw.failure; }();
        return false;
    }
    ADD_FAILURE() << rw.failure;
    return false;
}

void RealWindowTest::TearDown() {
    // ORVENA_REALWINDOW_KEEP=1 keeps the folders of passing cases too, to look at their shots.
    const char* keepAll = std::getenv("ORVENA_REALWINDOW_KEEP");
    // The program ends before HasFailure is asked, so that a sanitizer report counts as a failure
    // and keeps the folder with its log.
    const std::string report = Rw_EndProgram(rw);
    if (!report.empty()) ADD_FAILURE() << "orvena's sanitizer report:\n" << report.substr(0, 20000);
    const bool keep = HasFailure() || (keepAll && *keepAll && *keepAll != '0');
    if (keep && !rw.folder.empty())
        std::printf("realwindow: the case's folder is kept: %s\n--- orvena's log ---\n%s\n", rw.folder.c_str(),
                    Rw_Log(rw).c_str());
    Rw_Stop(rw, keep);
}
