/*
 * Checks that PNG, GIF and the engine's own page format all come out as the same kind of texture
 * with the right pixels. Each image is built in memory, made into a texture, read back from its
 * native object and compared word by word. The decoder is installed at the start and removed at
 * the end, so other tests do not inherit it.
 */
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/qoif.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/gfx/texture.h"

namespace {

using ImageTextureTest = GfxTest;

// Encoded images become textures through the installed decoder, decoded when
// the GPU object is first made.
TEST_F(ImageTextureTest, EncodedImagesDecodeIntoTextures) {
    Image_Init();
    Bytes png =
        TestPng(2, 2, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 6});
    Bytes page = {'f', 'i', 'o', 'q', 2, 0, 1, 0, 0, 0, 0, 0, 0xFE, 10, 20, 30, 0x40};
    Bytes gif = TestGif(2, 1, {1, 0}, {0, 0, 0, 50, 60, 70}, -1);
    struct Case {
        const char* name;
        const Bytes* data;
        int32_t width, height;
        std::vector<uint32_t> expected;
    };
    // Words hold red in the lowest byte and alpha in the highest, so the PNG's last pixel 9, 8, 7,
    // 6 becomes 0x06070809, its colour not scaled by alpha. The GIF's first index, 1, picks 50,
    // 60, 70, giving 0xFF463C32.
    const Case cases[] = {
        {"png", &png, 2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x06070809}},
        {"page", &page, 2, 1, {0xFF1E140A, 0xFF1E140A}},
        {"gif", &gif, 2, 1, {0xFF463C32, 0xFF000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t index = GR_Texture_Create_From_Image(c.data->data(), int32_t(c.data->size()));
        ASSERT_GE(index, 0);
        EXPECT_EQ(GR_Texture_Find(index)->width, c.width);
        uint8_t* pixels = Graphics::GetTextureData(GR_Texture_Get_Native(index), 0, 0, c.width, c.height);
        ASSERT_NE(pixels, nullptr);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Alpha is widened to unsigned before the shift, as 255 moved up 24 bits does not fit
            // a signed int.
            uint32_t word = pixels[i * 4] | pixels[i * 4 + 1] << 8 | pixels[i * 4 + 2] << 16 |
                            uint32_t(pixels[i * 4 + 3]) << 24;
            EXPECT_EQ(word, c.expected[i]) << "pixel " << i;
        }
        // The pixels read back belong to the caller, apart from the texture.
        MemoryManager::Free(pixels);
        GR_Texture_Free(index);
    }
    Graphics_SetImageDecoder(nullptr);
}

}  // namespace
