// What a key costs in the editor as a student meets it: the real `orvena` in
// a real X window (its own Xvfb, through the real-window test layer), a key
// pressed through the X test extension, and the time until the letter is on
// the screen, with the real clock and the processor time of every thread of
// the program. Not run by the tests.
//
//   build/bench/editor_key/editor_key_bench [LINES ...]
//
// For each program size (100 and 16,000 lines by default) the program comes
// back from a crash copy of that many lines (conditions, drawn texts and long
// lines, ten a pass, line 20 "x = 1") and the recovery
// notice is closed; a click puts the cursor at the end of line 20. Then:
//
// - idle: the program's processor time (utime + stime of the whole process
//   from /proc/PID/stat) over IDLE_SECONDS (10) with nothing happening, in
//   percent of one core;
// - keys: CYCLES (30) times "m" is pressed, held 70 ms and released, and
//   then Backspace the same, 400 ms apart. Key to screen is the time from
//   the press to the first look of the window (read back from the X server
//   every fraction of a millisecond) that shows the letter's cell inked, or
//   blank again after Backspace; median, 90th percentile and worst. The
//   processor time of a key is the program's over the whole cycle, less the
//   idle rate over the same time, divided by the two keys.
//
// Pass: a key on screen within 33 ms with at most 20 ms of processor time,
// and the idle editor at most 5 % of a core. The load average closes each
// report: the software renderer shares the machine's cores.
// The layer's header first: the X headers' macros would clash with gtest's.
#include "app/program/tests/realwindow/real_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"

namespace {

// The X test extension's key, loaded from its library (the bench needs no
// headers of it): a key event as a keyboard sends it.
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
FakeKey LoadFakeKey() {
    void* library = dlopen("libXtst.so.6", RTLD_NOW);
    return library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
}

// The whole process's processor time in milliseconds (every thread).
double ProgramCpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int k = 3; fields >> field; ++k) {
        if (k == 14) utime = std::atof(field.c_str());
        if (k == 15) {
            stime = std::atof(field.c_str());
            break;
        }
    }
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Ink pixels (every channel dark) of a rectangle of the window as the X
// server holds it now, in client pixels.
int InkIn(RealWindow& rw, int x, int y, int w, int h) {
    Display* d = static_cast<Display*>(rw.x);
    XImage* image = XGetImage(d, rw.window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return -1;
    int ink = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            const uint32_t c = uint32_t(((p & image->red_mask) >> 16) << 16 | ((p & image->green_mask) >> 8) << 8 |
                                        (p & image->blue_mask));
            ink += Rw_IsInk(c) ? 1 : 0;
        }
    XDestroyImage(image);
    return ink;
}

struct Report {
    int lines = 0;
    double idlePercent = -1;
    std::vector<double> toScreen;
    double cpuPerKey = -1;
    int missed = 0;
    std::string failure;
};

// A student's program as it grows: conditions, blocks, drawn texts with
// their parameters and long lines, ten lines a pass ending in "x = 1", so
// line 20 is "x = 1" whatever the size.
std::string Program(int lines) {
    static const char* const kBlock[] = {
        "// il bersaglio salta in un punto a caso quando il tempo passa, e i punti restano scritti in alto",
        "se tempo > 30",
        "{",
        "tempo = 0",
        "bx = ottieni un valore intero compreso tra questi --> (VALORE 1: 50) (VALORE 2: 950)",
        "}",
        "disegna testo --> (X: 50) (Y: 50) (TESTO: \"punti = <punti>, tempo = <tempo>, bersaglio a <bx>\") (SCALA: 1) "
        "(COLORE: rosso) (TRASPARENZA: 1)",
        "se punti > 10 allora punti = 0",
        "aumenta tempo di 1",
        "x = 1",
    };
    constexpr int kBlockLines = int(sizeof kBlock / sizeof kBlock[0]);
    std::string text;
    for (int k = 0; k < lines; ++k) text += std::string(k ? "\r\n" : "") + kBlock[k % kBlockLines];
    return text;
}

Report Measure(int lines, int cycles, double idleSeconds, FakeKey fakeKey) {
    Report report;
    report.lines = lines;
    RealWindow rw;
    RwOptions options;
    options.settingIni = "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n";
    options.saveFiles = {{"backup.txt", Program(lines)}};
    if (!Rw_Start(rw, options)) {
        report.failure = rw.failure;
        Rw_Stop(rw, false);
        return report;
    }
    // The recovery notice, closed with its "Ok".
    auto white = [&](int x, int y) { return Rw_Shot(rw).Pixel(x, y) == 0xFFFFFFu; };
    if (!Rw_WaitFor([&] { return !white(600, 400); }, 60)) report.failure = "no recovery notice";
    Rw_HoldClick(rw, 650, 550, "0.1");
    if (report.failure.empty() && !Rw_WaitFor([&] { return white(600, 400); }, 60)) report.failure = "the notice stayed";
    // The end of line 20: its text is "x = 1", so the next letter takes
    // the sixth cell of the line (7 pixels a character from x 50).
    constexpr int kLine = 20, kCodeY = 58;
    Rw_HoldClick(rw, 700, kCodeY + (kLine - 1) * 15, "0.07");
    int width = kRwRoomWidth, height = kRwRoomHeight;
    Rw_ClientSize(rw, width, height);
    const double sx = double(width) / kRwRoomWidth, sy = double(height) / kRwRoomHeight;
    // The cell's middle columns: the cursor stands at either edge of it.
    const int cellX = int((50 + 5 * 7 + 2) * sx), cellW = std::max(1, int(3 * sx));
    const int cellY = int((50 + (kLine - 1) * 15 + 2) * sy), cellH = std::max(1, int(11 * sy));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (report.failure.empty() && InkIn(rw, cellX, cellY, cellW, cellH) != 0)
        report.failure = "the cell after line 20 is not blank";

    Display* d = static_cast<Display*>(rw.x);
    const pid_t pid = rw.program;
    if (report.failure.empty()) {
        const double idle0 = ProgramCpuMs(pid), t0 = Bench_Ms();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        const double idleRate = (ProgramCpuMs(pid) - idle0) / (Bench_Ms() - t0);
        report.idlePercent = idleRate * 100;

        const unsigned letter = XKeysymToKeycode(d, XK_m), backspace = XKeysymToKeycode(d, XK_BackSpace);
        auto press = [&](unsigned key, bool inked) {
            const double start = Bench_Ms();
            if (fakeKey) {
                fakeKey(d, key, 1, 0);
                XFlush(d);
            } else {
                Rw_Key(rw, key == letter ? "m" : "BackSpace", 70);
            }
            double shown = -1;
            while (Bench_Ms() - start < 2000) {
                const int ink = InkIn(rw, cellX, cellY, cellW, cellH);
                if (inked ? ink > 0 : ink == 0) {
                    shown = Bench_Ms() - start;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (shown < 0) ++report.missed;
            else report.toScreen.push_back(shown);
            if (fakeKey) {
                const double held = Bench_Ms() - start;
                if (held < 70) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(70 - held));
                fakeKey(d, key, 0, 0);
                XFlush(d);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        };
        const double cpu0 = ProgramCpuMs(pid), k0 = Bench_Ms();
        for (int c = 0; c < cycles && Rw_Running(rw); ++c) {
            press(letter, true);
            press(backspace, false);
        }
        const double spent = ProgramCpuMs(pid) - cpu0, elapsed = Bench_Ms() - k0;
        report.cpuPerKey = (spent - idleRate * elapsed) / (2.0 * cycles);
        if (!Rw_Running(rw)) report.failure = "the program ended (status " + std::to_string(Rw_ExitStatus(rw)) + ")";
    }
    Rw_Stop(rw, !report.failure.empty());
    if (!report.failure.empty()) report.failure += " (folder " + rw.folder + ")";
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = std::getenv("CYCLES") ? std::atoi(std::getenv("CYCLES")) : 30;
    const double idleSeconds = std::getenv("IDLE_SECONDS") ? std::atof(std::getenv("IDLE_SECONDS")) : 10;
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {100, 16000};
    const FakeKey fakeKey = LoadFakeKey();
    if (!fakeKey) std::printf("no X test extension library: keys go through xdotool, timed from its start\n");
    int failed = 0;
    for (int lines : sizes) {
        const Report r = Measure(lines, cycles, idleSeconds, fakeKey);
        double load[3] = {};
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
            std::fclose(f);
        }
        if (!r.failure.empty()) {
            std::printf("%d lines: %s\n", lines, r.failure.c_str());
            ++failed;
            continue;
        }
        std::printf("%d lines: idle %.2f %% of a core; key to screen (%zu, %d never shown) median %.1f ms, p90 %.1f ms, "
                    "worst %.1f ms; CPU %.1f ms a key (all threads); load average %.2f %.2f %.2f\n",
                    lines, r.idlePercent, r.toScreen.size(), r.missed, Bench_Percentile(r.toScreen, 0.5),
                    Bench_Percentile(r.toScreen, 0.9), Bench_Percentile(r.toScreen, 1.0), r.cpuPerKey, load[0], load[1],
                    load[2]);
    }
    return failed ? 1 : 0;
}
