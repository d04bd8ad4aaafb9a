// The splash drawn through the graphics back end: fitted with bars into the
// window, read back from the screen texture.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/core/runner_flags.h"
#include "runtime/gfx/splash_graphics.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/splash.h"

namespace {

// A PNG as far as its header goes (signature and IHDR size); the test's
// decoder fills every pixel with the RGBA colour in the last 4 bytes.
std::vector<uint8_t> TestPng(uint32_t width, uint32_t height, const uint8_t colour[4]) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    png.insert(png.end(), colour, colour + 4);
    return png;
}

bool DecodeTestImage(const uint8_t* data, int32_t length, bool, int32_t* width, int32_t* height,
                     uint8_t** pixels) {
    if (length != 28 || data[0] != 0x89) return false;
    *width = int32_t(data[16] << 24 | data[17] << 16 | data[18] << 8 | data[19]);
    *height = int32_t(data[20] << 24 | data[21] << 16 | data[22] << 8 | data[23]);
    size_t count = size_t(*width) * size_t(*height);
    *pixels = static_cast<uint8_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
    for (size_t i = 0; i < count; ++i) std::memcpy(*pixels + i * 4, data + 24, 4);
    return true;
}

TEST_F(GfxTest, SplashIsDrawnFittedWithBars) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("orvena_splash_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // 16 x 48 in a 64 x 48 window: bars left and right, the image from x 24 to 40.
    const uint8_t colour[4] = {0x20, 0xC0, 0x40, 0xFF};
    std::vector<uint8_t> image = TestPng(16, 48, colour);
    std::ofstream(folder / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    g_RunnerFlags.gameFilePath = (folder / "data.win").string();
    HostPaths_Reset();
    Graphics_SetImageDecoder(DecodeTestImage);
    SplashGraphics_Install();
    g_SplashDelayMs = 0;

    ASSERT_TRUE(Splash_IsDue());
    Graphics::Clear(kBlack, 1.0f, 0, 1);
    EXPECT_EQ(Splash_Draw(0), 1);
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(32, 24), 0xFF40C020u));
    EXPECT_TRUE(Near(ScreenPixel(25, 2), 0xFF40C020u));
    EXPECT_TRUE(Near(ScreenPixel(10, 24), kBlack));
    EXPECT_TRUE(Near(ScreenPixel(50, 24), kBlack));
    EXPECT_EQ(Splash_Draw(-1), 0);

    g_SplashGraphics = SplashGraphics{};
    g_SplashDelayMs = 500;
    Graphics_SetImageDecoder(nullptr);
    g_RunnerFlags.gameFilePath.clear();
    HostPaths_Reset();
    fs::remove_all(folder);
}

}  // namespace
