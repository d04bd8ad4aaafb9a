// Test videos made by the writer program beside the tests, in a folder of
// their own that goes away with the fixture.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class VideoFiles {
public:
    explicit VideoFiles(const std::string& name)
        : m_dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~VideoFiles() { std::filesystem::remove_all(m_dir); }
    VideoFiles(const VideoFiles&) = delete;
    VideoFiles& operator=(const VideoFiles&) = delete;

    // Top half of frame i in red, green, blue, white (cycling), bottom half black.
    std::string Write(const char* file, int width, int height, int frames, int fps, bool audio) const {
        std::string path = (m_dir / file).string();
        std::string command = std::string("\"") + writer + "\" \"" + path + "\" " + std::to_string(width) + " " +
                              std::to_string(height) + " " + std::to_string(frames) + " " + std::to_string(fps) +
                              (audio ? " 1" : " 0");
        return std::system(command.c_str()) == 0 ? path : std::string();
    }
    const std::filesystem::path& Dir() const { return m_dir; }

    static inline const char* writer = VIDEO_TEST_WRITER;

private:
    std::filesystem::path m_dir;
};
