// A whole run of a packed game whose object draws with the graphics module's
// builtins, as the composition root registered them: shapes in colours and
// alphas, a surface drawn into and drawn back, the screen read by the script
// and saved as a PNG that holds what the frame shows.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <cstring>

#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/load_save.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/window/game_window.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

// The -1 values are ones the script calls should not give, so a step that never ran cannot pass
// for a result. drew becomes true only once the frame's pixels have been copied.
struct Seen {
    int steps = 0;
    bool drew = false;
    double scriptPixel = -1, surfaceId = -1, surfaceExistsAfterFree = -1;
    uint32_t frame[kWidth * kHeight] = {};
    std::string savedPath;
} g_seen;

// The text, if given, becomes the first argument, ahead of the numbers. A name that is not
// registered is not called and leaves the result as constructed, so the mistake shows later in the
// checked pixels or ids.
RValue Call(const char* name, std::vector<double> numbers, const char* text = nullptr) {
    std::vector<RValue> args;
    if (text) {
        args.emplace_back();
        RValue_SetString(&args.back(), text);
    }
    for (double n : numbers) args.emplace_back(n);
    RValue result;
    int index = Code_Function_FindBuiltin(name);
    if (index >= 0) Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}

void Draw() {
    Call("draw_clear", {0});
    Call("draw_set_colour", {0x0000FF});
    Call("draw_rectangle", {2, 2, 17, 17, 0});                        // red square
    Call("draw_circle_colour", {40, 12, 8, 0x00FF00, 0x00FF00, 0});  // green disc
    // Half of blue over the black background gives about 0x7F0000. The alpha has to return to 1
    // afterwards, or the surface would be blended as well.
    Call("draw_set_alpha", {0.5});
    Call("draw_triangle_colour", {2, 30, 30, 30, 2, 45, 0xFF0000, 0xFF0000, 0xFF0000, 0});  // half blue
    Call("draw_set_alpha", {1});
    // A white surface with a black hole, drawn at (44, 28).
    g_seen.surfaceId = double(Call("surface_create", {16, 16}));
    Call("surface_set_target", {g_seen.surfaceId});
    Call("draw_clear", {0xFFFFFF});
    Call("draw_set_colour", {0});
    // The coordinates are now the surface's own. Drawn at (44, 28), the hole from 4 to 11 covers x
    // 48 to 55 and y 32 to 39 of the frame, which holds the checked point (52, 36).
    Call("draw_rectangle", {4, 4, 11, 11, 0});
    Call("surface_reset_target", {});
    Call("draw_surface", {g_seen.surfaceId, 44, 28});
    Call("surface_free", {g_seen.surfaceId});
    g_seen.surfaceExistsAfterFree = double(Call("surface_exists", {g_seen.surfaceId}));
    g_seen.scriptPixel = double(Call("draw_getpixel", {8, 8}));
    Call("screen_save", {}, "frame.png");
    g_seen.savedPath = LoadSave_SavePath("frame.png");
    // Nothing is drawn between the save and this read, so the file and the frame must hold the
    // same picture.
    uint8_t* pixels = Graphics::ReadScreenPixels(0, 0, kWidth, kHeight, nullptr);
    if (pixels) {
        std::memcpy(g_seen.frame, pixels, sizeof g_seen.frame);
        // The caller owns the pixels it was given and has to free them through the memory manager.
        MemoryManager::Free(pixels);
        g_seen.drew = true;
    }
}

void PainterStep(CInstance*, CInstance*, CCode*, RValue*) {
    // The first step only counts. By the second a frame has been drawn, and the application
    // surface has taken id 0.
    if (++g_seen.steps != 2) return;
    // Asked for before anything that can fail, so the run ends even when no device can be made;
    // drew then stays false and the test fails instead of running on.
    g_NewRoom = ROOM_CHANGE_END_GAME;
    // Until the program starts the device with its window, the game's window
    // gets one for this event.
    bool ownDevice = !Display_HasDevice();
    if (ownDevice && (!GR_D3D_Init(g_hWnd, kWidth, kHeight, 0x4000) || !Start_Frame())) return;
    Draw();
    if (ownDevice) GR_D3D_Shutdown();
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_painter_Step_0", Code_EventAsEntry(PainterStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class DrawingRunTest : public ProgramRunTest {
protected:
    DrawingRunTest() : ProgramRunTest("drawing_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "drawing";
        game.windowWidth = kWidth;
        game.windowHeight = kHeight;
        game.room = "rm_paint";
        game.instances = {InstanceOf(0, 100001)};
        game.objects = {{"obj_painter", {{3, 0, 0}}}};
        return PackOneRoomGame(game);
    }

    // Rows follow each other from the top: (8, 34) is word 34 * 64 + 8 = 2184. Nothing checks the
    // range, so x must stay below 64 and y below 48.
    static uint32_t At(int x, int y) { return g_seen.frame[y * kWidth + x]; }
};

// Compares the three low bytes one by one and ignores the top one. The tolerance lets 0x80 pass
// for 0x7F, as blending may round either way.
bool NearWord(uint32_t seen, uint32_t expected, int tolerance = 3) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((seen >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

TEST_F(DrawingRunTest, AGamesEventDrawsShapesAndASurfaceAndSavesTheFrame) {
    std::string game = PackGame();
    EXPECT_EQ(RunGame(game), 0);

    ASSERT_EQ(g_seen.steps, 2);
    ASSERT_TRUE(g_seen.drew);
    EXPECT_TRUE(NearWord(At(8, 8), 0x0000FF)) << std::hex << At(8, 8);
    EXPECT_TRUE(NearWord(At(41, 13), 0x00FF00)) << std::hex << At(41, 13);
    EXPECT_TRUE(NearWord(At(8, 34), 0x7F0000)) << std::hex << At(8, 34);
    EXPECT_TRUE(NearWord(At(25, 8), 0x000000)) << "between the shapes";
    EXPECT_TRUE(NearWord(At(45, 29), 0xFFFFFF)) << "the surface's white";
    EXPECT_TRUE(NearWord(At(52, 36), 0x000000)) << "the surface's hole";
    EXPECT_EQ(g_seen.scriptPixel, double(0x0000FF));
    EXPECT_EQ(g_seen.surfaceId, 1) << "the application surface, made by the first frame, has id 0";
    EXPECT_EQ(g_seen.surfaceExistsAfterFree, 0);

    // The saved file decodes to the frame's pixels.
    std::ifstream in(g_seen.savedPath, std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << g_seen.savedPath;
    int32_t w = 0, h = 0;
    uint8_t* png = ReadPNG(bytes.data(), int32_t(bytes.size()), &w, &h, false);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    // Counted, so that a wrong picture gives one failure with a number and not up to 3072 of them.
    int differing = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        uint32_t word;
        std::memcpy(&word, png + i * 4, 4);
        // The colours must agree exactly, and the file must be opaque whatever alpha the frame
        // holds.
        if ((word & 0xFFFFFF) != (g_seen.frame[i] & 0xFFFFFF) || word >> 24 != 0xFF) ++differing;
    }
    // The decoded pixels are used up to here, so the release has to follow the loop.
    ReadPNG_Release();
    EXPECT_EQ(differing, 0);
}

}  // namespace
