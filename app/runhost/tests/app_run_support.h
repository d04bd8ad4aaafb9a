// The fixture every ORVENA run test builds on: a program run by the real
// start-up on the application's own game data (packed once per test), the
// user's save area, pictures written into it, and pixels counted in the
// window's frame (the run room is 1000 x 700).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "platform/gpu.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "tools/packgame/manifest.h"

// Memory the process has held at most, in kilobytes (the kernel's record);
// -1 when it cannot be read.
inline long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

class AppRunTest : public ProgramRunTest {
protected:
    static constexpr int kRunWidth = 1000, kRunHeight = 700;

    explicit AppRunTest(const char* name) : ProgramRunTest(name, App_CompiledCode()) {}

    std::string PackAppGame() {
        if (!m_game.empty()) return m_game;
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_TRUE(Manifest_Pack(ORVENA_GAMEDATA_DIR, image, error)) << error;
        m_game = WriteGame(image, "data.win");
        return m_game;
    }

    // Runs on a game the test packed itself instead of the application's own.
    void UseGame(std::string game) { m_game = std::move(game); }

    ProgramRunResult Run(const std::string& program, int frames, std::function<void(int)> beforeFrame = {}) {
        ProgramRunOptions options;
        options.program = program;
        options.frames = frames;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.beforeFrame = std::move(beforeFrame);
        return Program_Run(options);
    }

    // The window's pixels as last presented; empty when they cannot be read.
    static std::vector<uint8_t> WindowFrame() {
        std::vector<uint8_t> frame(size_t(kRunWidth) * kRunHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
        return frame;
    }

    // The run's boxes, and the frame presented last before frame `frames`.
    ProgramRunResult RunKeepingFrame(const std::string& program, int frames, std::vector<uint8_t>* frame) {
        return Run(program, frames + 1, [&](int ran) {
            if (ran == frames) *frame = WindowFrame();
        });
    }

    // Pixels near the colour in the box from (x1, y1) to (x2, y2), ends
    // included; -1 for a frame that could not be read.
    static int Count(const std::vector<uint8_t>& frame, int x1, int y1, int x2, int y2, uint32_t colour,
                     int tolerance = 40) {
        if (frame.size() != size_t(kRunWidth) * kRunHeight * 4) return -1;
        int count = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (NearColour(FramePixel(frame, kRunWidth, x, y), colour, tolerance)) ++count;
        return count;
    }

    std::filesystem::path SaveArea() const { return m_data.Dir() / "ORVENA"; }

    // A picture of one colour, w x h, written as a PNG file.
    static void WritePicture(const std::filesystem::path& path, int w, int h, uint32_t colour) {
        std::filesystem::create_directories(path.parent_path());
        Bytes samples;
        for (int k = 0; k < w * h; ++k)
            samples.insert(samples.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
        const Bytes file = TestPng(w, h, PNG_COLOR_TYPE_RGB, 8, samples);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }

private:
    std::string m_game;
};
