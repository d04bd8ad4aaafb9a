// orvena-run started as a user starts it, from tests that read what it
// printed, how it ended and the frame it kept.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gfx/image_decode.h"

struct ProcessRun {
    int exitCode = -1;  // -1 when it could not start or did not exit
    std::string output;
};

// Runs `command` through the shell and collects its standard output.
inline ProcessRun RunCommand(const std::string& command) {
    ProcessRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct KeptFrame {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // empty when no picture was kept
};

// The picture `--png` wrote, decoded.
inline KeptFrame ReadKeptFrame(const std::filesystem::path& png) {
    KeptFrame frame;
    std::ifstream file(png, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (uint8_t* pixels = bytes.empty() ? nullptr
                                        : ReadPNG(bytes.data(), int32_t(bytes.size()), &frame.width, &frame.height, false)) {
        frame.rgba.assign(pixels, pixels + size_t(frame.width) * size_t(frame.height) * 4);
        ReadPNG_Release();
    }
    return frame;
}
