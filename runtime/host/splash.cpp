/*
 * Draws the splash image through g_SplashGraphics, keeping the file's bytes, the texture and a
 * count of draws in globals between calls. Splash_Draw reads the file and makes the texture when
 * it has none, fits the image to the current drawing size and then waits. A negative frame
 * releases all of it, after which a new draw loads the image afresh.
 */
#include "runtime/host/splash.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "runtime/host/host_paths.h"

int32_t g_SplashDelayMs = 500;

namespace {

std::vector<uint8_t> g_file;
void* g_texture = nullptr;
int32_t g_imageWidth = 0, g_imageHeight = 0;
int32_t g_calls = 0;

std::string SplashPath() {
    return Win32_GetProgramDirectory() + "splash.png";
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    // fread gives 0 both at the end of the file and on an error, so only ferror tells a whole read
    // from a broken one.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok && !out.empty();
}

void Release() {
    if (g_texture) g_SplashGraphics.freeTexture(g_texture);
    g_texture = nullptr;
    g_file.clear();
    // clear() alone keeps the vector's capacity; this asks for the memory back.
    g_file.shrink_to_fit();
    g_calls = 0;
}

}  // namespace

bool Splash_IsDue() {
    // With an empty folder the path would be a bare "splash.png", looked up in the working
    // directory.
    if (Win32_GetProgramDirectory().empty()) return false;
    FILE* f = std::fopen(SplashPath().c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The wider of the two aspects decides where the bars go. A 200x100 window with a 100x100 image
// has aspects 2 and 1, so x0 = (1 - 1/2) / 2 = 0.25 and x1 = 0.75, with y left at 0..1. Equal
// aspects, or a size of zero or less, give the whole window.
SplashRect Splash_Fit(int32_t ww, int32_t wh, int32_t iw, int32_t ih) {
    SplashRect r;
    if (ww <= 0 || wh <= 0 || iw <= 0 || ih <= 0) return r;
    float windowAspect = float(ww) / float(wh), imageAspect = float(iw) / float(ih);
    if (windowAspect > imageAspect) {
        r.x0 = (1 - imageAspect / windowAspect) / 2;
        r.x1 = 1 - r.x0;
    } else if (windowAspect < imageAspect) {
        r.y0 = (1 - windowAspect / imageAspect) / 2;
        r.y1 = 1 - r.y0;
    }
    return r;
}

int32_t Splash_Draw(int32_t frame) {
    if (frame < 0) {
        Release();
        return 0;
    }
    if (!g_texture) {
        if (g_file.empty() && !ReadWhole(SplashPath(), g_file)) return g_calls;
        g_texture = g_SplashGraphics.createTexture(g_file.data(), g_file.size(), g_imageWidth, g_imageHeight);
        if (!g_texture) return g_calls;
    }
    int32_t ww = 0, wh = 0;
    g_SplashGraphics.drawingSize(ww, wh);
    SplashRect fit = Splash_Fit(ww, wh, g_imageWidth, g_imageHeight);
    g_SplashGraphics.drawQuad(g_texture, fit.x0 * float(ww), fit.y0 * float(wh), fit.x1 * float(ww),
                              fit.y1 * float(wh));
    // Only calls that reach the drawing count; one that finds no file or gets no texture returns
    // the old count and doesn't wait.
    ++g_calls;
    if (g_calls >= 2 && g_SplashDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_SplashDelayMs));
    return g_calls;
}
