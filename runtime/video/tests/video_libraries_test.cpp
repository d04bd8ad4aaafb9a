#include "runtime/video/video_libraries.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/tests/mapped_libraries.h"
#include "runtime/video/tests/video_test_support.h"
#include "runtime/video/video_player.h"

namespace {

TEST(VideoLibraries, TheInstalledLibrariesHaveEveryFunction) {
    VideoLibraries table;
    std::string error;
    ASSERT_TRUE(VideoLibraries_Load(kVideoLibrarySonames, &table, &error)) << error;
#define VIDEO_LIBRARY_CHECK(library, name) EXPECT_NE(reinterpret_cast<void*>(table.name), nullptr) << #name;
    VIDEO_LIBRARY_FUNCTIONS(VIDEO_LIBRARY_CHECK)
#undef VIDEO_LIBRARY_CHECK
}

TEST(VideoLibraries, AMissingLibraryIsNamedInTheReason) {
    for (int missing = 0; missing < kVideoLibraryCount; ++missing) {
        SCOPED_TRACE(missing);
        const char* names[kVideoLibraryCount];
        for (int i = 0; i < kVideoLibraryCount; ++i) names[i] = kVideoLibrarySonames[i];
        names[missing] = "libnot_a_video_library.so.0";
        VideoLibraries table;
        std::string error;
        EXPECT_FALSE(VideoLibraries_Load(names, &table, &error));
        EXPECT_EQ(error.rfind("the video library libnot_a_video_library.so.0 cannot be loaded", 0), 0u) << error;
    }
}

// The program maps no FFmpeg library until a video is opened: checked in a
// fresh process (the death test re-runs this binary for this test alone), so
// no earlier test can have loaded them already.
TEST(VideoLibraries, TheFirstVideoLoadsTheLibraries) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VideoFiles files("video_libraries");
    const std::string clip = files.Write("clip.mkv", 32, 16, 2, 30, false);
    ASSERT_FALSE(clip.empty());
    EXPECT_EXIT(
        {
            if (MappedLibrary("libavcodec.so") || MappedLibrary("libavformat.so")) _exit(1);
            if (!Video_Open(clip.c_str())) {
                std::filesystem::remove_all(files.Dir());
                _exit(2);
            }
            const bool loaded = MappedLibrary("libavcodec.so") && MappedLibrary("libavformat.so") && MappedLibrary("libswscale.so");
            Video_Shutdown();
            // The child ends without destructors: its own copy of the folder goes here.
            std::filesystem::remove_all(files.Dir());
            _exit(loaded ? 0 : 3);
        },
        testing::ExitedWithCode(0), "")
        << "1: mapped before the first video, 2: the video did not open, 3: not mapped after it";
}

}  // namespace
