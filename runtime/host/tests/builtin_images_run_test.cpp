// A whole run of a packed game during whose frame two of the runtime's
// built-in images are decoded into textures, as the particle system and the
// debug overlay take them: the disk of the particle shapes and the debug
// font. Read back from the GPU, the disk is round and the font's letters sit
// where their glyph rectangles say.
#include <cstdint>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/gfx/builtin_images.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"

namespace {

struct Seen {
    int steps = 0;
    std::vector<uint8_t> disk, font;  // rgba8 as the GPU holds them
} g_seen;

std::vector<uint8_t> ReadBack(int32_t image, int32_t width, int32_t height) {
    NativeTexture* native = BuiltinImage_Decode(image);
    std::vector<uint8_t> pixels;
    if (!native) return pixels;
    if (uint8_t* read = Graphics::ReadTexturePixels(native, 0, 0, width, height)) {
        pixels.assign(read, read + size_t(width) * height * 4);
        MemoryManager::Free(read);
    }
    Graphics::FreeTexture(native);
    return pixels;
}

void ShowerDraw(CInstance*, CInstance*, CCode*, RValue*) {
    if (!g_seen.disk.empty()) return;
    g_seen.disk = ReadBack(1 + 1, 64, 64);
    g_seen.font = ReadBack(kBuiltinImageDebugFont, 256, 128);
}

void ShowerStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps == 3) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_shower_Step_0", Code_EventAsEntry(ShowerStep), nullptr},
    {"kxl_Object_obj_shower_Draw_0", Code_EventAsEntry(ShowerDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 1, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class BuiltinImagesRunTest : public ProgramRunTest {
protected:
    BuiltinImagesRunTest() : ProgramRunTest("builtin_images_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
    static uint32_t Pixel(const std::vector<uint8_t>& image, int32_t width, int32_t x, int32_t y) {
        const uint8_t* p = &image[(size_t(y) * width + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

TEST_F(BuiltinImagesRunTest, AParticleShapeAndTheDebugFontDecodeIntoTextures) {
    GameSpec game;
    game.name = "shower";
    game.room = "rm_shower";
    game.objects = {{"obj_shower", {{3, 0, 0}, {8, 0, 1}}}};
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_EQ(g_seen.disk.size(), 64u * 64 * 4);
    ASSERT_EQ(g_seen.font.size(), 256u * 128 * 4);
    const uint32_t white = 0xFFFFFFFF, clear = 0x00FFFFFF;

    EXPECT_EQ(Pixel(g_seen.disk, 64, 32, 32), white);  // the disk's middle
    EXPECT_EQ(Pixel(g_seen.disk, 64, 60, 32), white);
    EXPECT_EQ(Pixel(g_seen.disk, 64, 1, 1), clear);    // outside its round edge

    DebugGlyph h;
    ASSERT_TRUE(BuiltinImage_DebugGlyph('H', &h));
    EXPECT_EQ(Pixel(g_seen.font, 256, h.x + 1, h.y + 3), white);   // the H's left stem
    EXPECT_EQ(Pixel(g_seen.font, 256, h.x + 5, h.y + 1), clear);   // nothing above its bar
    EXPECT_EQ(Pixel(g_seen.font, 256, h.x + 5, h.y + h.height / 2), white);
}

}  // namespace
