// A whole run of a packed game whose draw event clears the frame, then decodes
// two of the runtime's built-in images into textures, as the particle system
// and the debug overlay take them, draws them and lets them go again: the
// disk of the particle shapes and the debug font. In the presented frame the
// disk is round and the font's letters sit where their glyph rectangles say.
#include <cstdint>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/value.h"
#include "runtime/gfx/builtin_images.h"
#include "runtime/gfx/texture.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"

namespace {

constexpr int32_t kFontTop = 64;  // the font is drawn below the disk
constexpr int32_t kFrameWidth = 256, kFrameHeight = kFontTop + 128;

struct Seen {
    int steps = 0;
    std::vector<uint8_t> frame;  // rgba8 rows from the top
} g_seen;

void DrawImage(int32_t image, int32_t width, int32_t height, float x, float y) {
    int32_t texture = GR_Texture_Create_From_Native(BuiltinImage_Decode(image), width, height);
    GR_Texture_Draw(texture, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1.0);
    GR_Texture_Free(texture);
}

void ShowerDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_clear", {RValue(0.0)});
    DrawImage(1 + 1, 64, 64, 0, 0);
    DrawImage(kBuiltinImageDebugFont, 256, 128, 0, kFontTop);
}

void ShowerStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps < 3) return;
    g_seen.frame.assign(size_t(kFrameWidth) * kFrameHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kFrameWidth, kFrameHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_NewRoom = ROOM_CHANGE_END_GAME;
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
    void TearDown() override {
        g_seen = Seen{};
        ProgramRunTest::TearDown();
    }
    // The presented pixel as blue << 16 | green << 8 | red.
    static uint32_t At(int32_t x, int32_t y) {
        const uint8_t* p = &g_seen.frame[(size_t(y) * kFrameWidth + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
};

TEST_F(BuiltinImagesRunTest, AParticleShapeAndTheDebugFontShowInTheFrame) {
    GameSpec game;
    game.name = "shower";
    game.room = "rm_shower";
    game.objects = {{"obj_shower", {{3, 0, 0}, {8, 0, 1}}}};
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", PackOneRoomGame(game), "-noaudio"}), 0);
    ASSERT_EQ(g_seen.frame.size(), size_t(kFrameWidth) * kFrameHeight * 4);
    const uint32_t white = 0xFFFFFF, black = 0;

    EXPECT_EQ(At(32, 32), white);  // the disk's middle
    EXPECT_EQ(At(60, 32), white);
    EXPECT_EQ(At(1, 1), black);  // outside its round edge

    DebugGlyph h;
    ASSERT_TRUE(BuiltinImage_DebugGlyph('H', &h));
    int32_t top = kFontTop + h.y;
    EXPECT_EQ(At(h.x + 1, top + 3), white);  // the H's left stem
    EXPECT_EQ(At(h.x + 5, top + 1), black);  // nothing above its bar
    EXPECT_EQ(At(h.x + 5, top + h.height / 2), white);
}

}  // namespace
