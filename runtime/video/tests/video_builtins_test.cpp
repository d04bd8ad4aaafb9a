/*
 * Calls the video builtins by their script names through the registry and checks both their
 * answers and what they do to surfaces and buffers. The videos are real files that the player
 * decodes, while the surface services are fakes that log each call and the clock is held at zero.
 * The fixture registers the builtins and swaps the services in before a test, then shuts the
 * player down and puts the services back. Drawing is tested from no video, through the first
 * frame, to the release of the surface and buffer.
 */
#include "runtime/video/video_builtins.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/video/tests/video_test_support.h"
#include "runtime/video/video_player.h"

namespace {

// One logged call to the fake surface services. A free leaves the size at 0, and only a write
// carries pixels.
struct SurfaceCall {
    std::string what;
    int32_t surface, width, height;
    std::vector<uint8_t> pixels;
};
std::vector<SurfaceCall> g_surfaceCalls;
// Handles count on from one test to the next, so a test compares with the logged handle and not
// with a fixed number.
int32_t g_nextSurface = 10;

// An unknown name fails the test and returns a default value without calling anything.
RValue Call(const char* name, std::vector<RValue> args = {}) {
    RValue result;
    int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    if (index >= 0) Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}

// Anything but an array gives an empty list, which then fails the comparison with three numbers.
std::vector<double> Triple(const RValue& value) {
    std::vector<double> numbers;
    if (value.kind != VALUE_ARRAY) return numbers;
    for (int i = 0; i < Array_Length(value.pArray); ++i) numbers.push_back(double(*Array_ElementAt(value.pArray, i)));
    return numbers;
}

class VideoBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VideoFunctions_Register();
        g_surfaceCalls.clear();
        // The clock stands still: the first frame stays the latest one.
        m_savedServices = g_VideoServices;
        g_VideoServices.now = [] { return int64_t(0); };
        m_savedSurfaces = g_VideoSurfaceServices;
        g_VideoSurfaceServices.create = [](int32_t width, int32_t height) {
            g_surfaceCalls.push_back({"create", g_nextSurface, width, height, {}});
            return g_nextSurface++;
        };
        g_VideoSurfaceServices.free = [](int32_t surface) { g_surfaceCalls.push_back({"free", surface, 0, 0, {}}); };
        // The pixels are copied, four bytes each, because the pointer leads into the draw buffer,
        // which later draws overwrite or free.
        g_VideoSurfaceServices.write = [](int32_t surface, const uint8_t* pixels, int32_t width, int32_t height) {
            g_surfaceCalls.push_back(
                {"write", surface, width, height, std::vector<uint8_t>(pixels, pixels + width * height * 4)});
        };
    }
    // The order matters: the player stops while its fake clock is still in place, and the draw
    // targets go while the fake free and the buffer table can still take them back.
    void TearDown() override {
        Video_Shutdown();
        VideoDraw_Free();
        g_VideoSurfaceServices = m_savedSurfaces;
        g_VideoServices = m_savedServices;
        AsyncRequests_Reset();
        Buffer_FreeAll();
        Code_Function_Free();
    }

    // Destroyed after TearDown, so the folder outlives the player that reads from it.
    VideoFiles m_files{"video_builtins"};
    VideoSurfaceServices m_savedSurfaces;
    VideoServices m_savedServices;
};

TEST_F(VideoBuiltinsTest, ScalarWrappersAnswerWithoutAVideo) {
    struct {
        const char* name;
        double value;
    } const cases[] = {
        {"video_get_duration", 0}, {"video_get_position", 0}, {"video_get_status", 0},
        {"video_get_volume", 1},   {"video_get_format", 0},   {"video_is_looping", 0},
        {"video_close", 0},        {"video_pause", 0},        {"video_resume", 0},
    };
    // The volume is the one getter that does not answer 0 without a player.
    for (const auto& c : cases) EXPECT_EQ(double(Call(c.name)), c.value) << c.name;
    EXPECT_EQ(double(Call("video_seek_to", {RValue(100.0)})), 0);
    EXPECT_EQ(double(Call("video_set_volume", {RValue(0.5)})), 0);
}

TEST_F(VideoBuiltinsTest, DrawKeepsASurfaceAndBufferOfTheFrameSizeWhileAVideoIsOpen) {
    // Without a video the builtin returns before it makes any target, hence the empty log.
    EXPECT_EQ(Triple(Call("video_draw")), (std::vector<double>{-1, -1, -1}));
    EXPECT_TRUE(g_surfaceCalls.empty());

    std::string clip = m_files.Write("draw.mkv", 16, 8, 3, 30, false);
    RValue name;
    RValue_SetString(&name, clip.c_str());
    Call("video_open", {name});
    ASSERT_EQ(Video_GetDrawStatus(), 0);
    // 0.7 and 0.3 lie on either side of the wrapper's threshold of 0.5.
    Call("video_enable_loop", {RValue(0.7)});
    EXPECT_EQ(double(Call("video_is_looping")), 1);
    Call("video_enable_loop", {RValue(0.3)});
    EXPECT_EQ(double(Call("video_is_looping")), 0);

    // Until the first frame arrives there is nothing to copy.
    std::vector<double> drawn;
    // The frame comes from the decoding thread at a time of its own; the bound turns a hang into a
    // failure.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        drawn = Triple(Call("video_draw"));
        if (drawn[0] == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
    ASSERT_EQ(drawn.size(), 3u);
    ASSERT_EQ(drawn[0], 0);
    EXPECT_EQ(drawn[2], -1);

    // A 1 x 1 surface first, then one of the video's size in its place.
    ASSERT_GE(g_surfaceCalls.size(), 4u);
    // The first create has no free before it, as there was no surface yet. The change to 16 x 8
    // then logs a free and a create.
    EXPECT_EQ(g_surfaceCalls[0].what, "create");
    EXPECT_EQ(g_surfaceCalls[0].width, 1);
    EXPECT_EQ(g_surfaceCalls[1].what, "free");
    EXPECT_EQ(g_surfaceCalls[2].what, "create");
    EXPECT_EQ(g_surfaceCalls[2].width, 16);
    EXPECT_EQ(g_surfaceCalls[2].height, 8);
    EXPECT_EQ(drawn[1], g_surfaceCalls[2].surface);
    // A write happens only when a frame was copied, and the loop stops at that first success, so
    // it is the last entry.
    const SurfaceCall& write = g_surfaceCalls.back();
    EXPECT_EQ(write.what, "write");
    EXPECT_EQ(write.surface, g_surfaceCalls[2].surface);
    ASSERT_EQ(write.pixels.size(), 16u * 8 * 4);
    // The limits leave room for the rounding from RGB to YUV and back.
    EXPECT_GT(write.pixels[0], 240) << "the first frame's top half is red";
    EXPECT_LT(write.pixels[1], 15);
    // Row 7 is the last of 8, and its first pixel starts at byte 7 * 16 * 4 = 448.
    EXPECT_LT(write.pixels[(7 * 16) * 4], 15) << "its bottom row is black";

    Buffer_Standard* buffer = Buffer_Get(VideoDraw_Buffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size, 16 * 8 * 4);
    // The script's buffer and the surface must show the same frame.
    EXPECT_EQ(std::vector<uint8_t>(buffer->data, buffer->data + buffer->size), write.pixels);

    // Once the video is released video_draw lets both go.
    Call("video_close");
    while (Video_State() != VIDEO_RELEASED) Video_Process();
    EXPECT_EQ(Triple(Call("video_draw")), (std::vector<double>{-1, -1, -1}));
    // The draw call itself freed the surface: it found no video and dropped its targets.
    EXPECT_EQ(g_surfaceCalls.back().what, "free");
    EXPECT_EQ(VideoDraw_Buffer(), -1);
    EXPECT_EQ(VideoDraw_Surface(), -1);
}

}  // namespace
