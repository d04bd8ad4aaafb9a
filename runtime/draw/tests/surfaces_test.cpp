// Surfaces from scripts: made, set as target, drawn into, drawn back, read,
// saved and freed; the surface stack's limits; a lost device.
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/core/array.h"
#include "runtime/core/memory_manager.h"
#include "runtime/draw/tests/draw_test_support.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/io/load_save.h"

namespace fs = std::filesystem;

namespace {

class SurfacesTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        m_folder = fs::temp_directory_path() / ("orvena_surfaces_" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        LoadSave_SetSandboxOff(true);
    }
    void TearDown() override {
        LoadSave_SetSandboxOff(false);
        fs::remove_all(m_folder);
        DrawTest::TearDown();
    }

    int32_t Create(int32_t w, int32_t h) { return int32_t(double(Call("surface_create", Args({double(w), double(h)})))); }

    double Number(const char* name, std::initializer_list<double> args = {}) { return double(Call(name, Args(args))); }

    void Rect(double x1, double y1, double x2, double y2, int32_t colour) {
        Call("draw_set_colour", {RValue(double(colour))});
        Call("draw_rectangle", Args({x1, y1, x2, y2, 0}));
    }

    // The pixels of a PNG file as colour words, row by row.
    std::vector<uint32_t> ReadPng(const fs::path& path, int32_t* w, int32_t* h) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint32_t> out;
        if (bytes.empty()) return out;
        uint8_t* pixels = ReadPNG(bytes.data(), int32_t(bytes.size()), w, h, false);
        if (!pixels) return out;
        out.resize(size_t(*w) * size_t(*h));
        std::memcpy(out.data(), pixels, out.size() * 4);
        ReadPNG_Release();
        return out;
    }

    fs::path m_folder;
};

TEST_F(SurfacesTest, DrawnIntoDrawnBackSavedAndFreed) {
    int32_t s = Create(16, 8);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(Number("surface_get_width", {double(s)}), 16);
    EXPECT_EQ(Number("surface_get_height", {double(s)}), 8);
    ASSERT_EQ(Number("surface_set_target", {double(s)}), 1);
    EXPECT_EQ(Number("surface_get_target"), s);
    Call("draw_clear_alpha", {RValue(0.0), RValue(0.0)});
    Rect(0, 0, 7, 7, 0x0000FF);   // left half red
    Rect(8, 0, 15, 7, 0x00FF00);  // right half green
    ASSERT_EQ(Number("surface_reset_target"), 1);
    EXPECT_EQ(Number("surface_get_target"), -1);

    // Read straight from the surface: the whole word, and the colour alone.
    EXPECT_EQ(Number("surface_getpixel_ext", {double(s), 2, 2}), double(kRed));
    EXPECT_EQ(Number("surface_getpixel", {double(s), 12, 2}), double(kGreen & 0xFFFFFF));
    EXPECT_EQ(Number("surface_getpixel_ext", {double(s), 40, 2}), 0) << "outside the surface";

    // Drawn back on the screen at (20, 30).
    Call("draw_surface", Args({double(s), 20, 30}));
    EXPECT_TRUE(RgbNear(22, 32, kRed, 0));
    EXPECT_TRUE(RgbNear(33, 36, kGreen, 0));
    EXPECT_TRUE(RgbNear(37, 32, kBlack, 0)) << "past the surface's right edge";
    // The screen as a script reads it, inside and outside the window, and
    // while a surface is the target: the screen, not the surface.
    ASSERT_EQ(Number("surface_set_target", {double(s)}), 1);
    EXPECT_EQ(Number("draw_getpixel", {22, 32}), double(kRed & 0xFFFFFF));
    EXPECT_EQ(Number("draw_getpixel", {2, 2}), 0);
    Call("surface_reset_target");
    EXPECT_EQ(Number("draw_getpixel", {22, 32}), double(kRed & 0xFFFFFF));
    EXPECT_EQ(Number("draw_getpixel", {-5, -5}), 0);
    EXPECT_EQ(Number("draw_getpixel_ext", {500, 20}), 0);

    std::string file = (m_folder / "surface.png").string();
    RValue name;
    RValue_SetString(&name, file.c_str());
    Call("surface_save", {RValue(double(s)), name});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> png = ReadPng(file, &w, &h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(png[2 * 16 + 2], kRed);
    EXPECT_EQ(png[5 * 16 + 12], kGreen);

    Call("surface_free", Args({double(s)}));
    EXPECT_EQ(Number("surface_exists", {double(s)}), 0);
    // A freed surface cannot be drawn, read, set or saved.
    for (const char* builtin : {"draw_surface", "surface_getpixel", "surface_save"})
        EXPECT_EQ(CallBuiltin(builtin, Args({double(s), 0, 0})), "Trying to use non-existing surface.") << builtin;
    EXPECT_EQ(CallBuiltin("surface_set_target", Args({double(s)})),
              "Trying to set a surface target that does not exist.");
    EXPECT_EQ(CallBuiltin("draw_surface", Args({12345, 0, 0})), "Trying to use non-existing surface.");
    // Ids are not reused.
    EXPECT_EQ(Create(4, 4), 1);
}

TEST_F(SurfacesTest, ScreenSaveWritesTheFramesPixelsOpaque) {
    Call("draw_clear_alpha", {RValue(double(0x00FF00)), RValue(0.0)});  // transparent green
    Rect(0, 0, 9, 9, 0x0000FF);
    std::string file = (m_folder / "screen.png").string();
    RValue name;
    RValue_SetString(&name, file.c_str());
    Call("screen_save", {name});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> png = ReadPng(file, &w, &h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    EXPECT_EQ(png[5 * kWidth + 5], kRed);
    EXPECT_EQ(png[30 * kWidth + 40], kGreen) << "saved opaque where the frame is transparent";

    // A part that starts left of and above the window is cut to it.
    std::string part = (m_folder / "part.png").string();
    RValue partName;
    RValue_SetString(&partName, part.c_str());
    Call("screen_save_part", {partName, RValue(-4.0), RValue(-4.0), RValue(12.0), RValue(12.0)});
    png = ReadPng(part, &w, &h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(png[0], kRed);
}

TEST_F(SurfacesTest, NestedTargetsEachDrawThroughTheirOwnView) {
    int32_t outer = Create(32, 32), inner = Create(8, 8);
    ASSERT_EQ(Number("surface_set_target", {double(outer)}), 1);
    Call("draw_clear", {RValue(0.0)});
    ASSERT_EQ(Number("surface_set_target", {double(inner)}), 1);
    Call("draw_clear", {RValue(0.0)});
    Rect(0, 0, 7, 7, 0x0000FF);  // fills the inner surface through its 8 x 8 view
    ASSERT_EQ(Number("surface_reset_target"), 1);
    EXPECT_EQ(Number("surface_get_target"), outer);
    Rect(20, 20, 27, 27, 0x00FF00);  // the outer surface's view is back
    ASSERT_EQ(Number("surface_reset_target"), 1);
    Rect(40, 2, 47, 9, 0xFF0000);  // and the screen's

    EXPECT_EQ(Number("surface_getpixel_ext", {double(inner), 7, 7}), double(kRed));
    EXPECT_EQ(Number("surface_getpixel_ext", {double(outer), 24, 24}), double(kGreen));
    EXPECT_EQ(Number("surface_getpixel_ext", {double(outer), 4, 4}), double(kBlack));
    EXPECT_TRUE(RgbNear(44, 5, kBlue, 0));
    EXPECT_TRUE(RgbNear(24, 24, kBlack, 0)) << "nothing meant for a surface reached the screen";
}

TEST_F(SurfacesTest, StackRefusesOverflowAndUnderflowWithItsMessages) {
    EXPECT_EQ(CallBuiltin("surface_reset_target"),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");

    // The same surface again rebinds nothing: 17 levels, the 18th refused.
    int32_t s = Create(4, 4);
    for (int i = 0; i < kSurfaceStackDepth; ++i) ASSERT_EQ(Number("surface_set_target", {double(s)}), 1) << i;
    EXPECT_EQ(CallBuiltin("surface_set_target", Args({double(s)})),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(GR_Surface_Stack_Depth(), kSurfaceStackDepth);
    EXPECT_EQ(Graphics::RenderTargetLevel(), 1) << "only the first set pushed on the device";
    for (int i = 0; i < kSurfaceStackDepth; ++i) ASSERT_EQ(Number("surface_reset_target"), 1) << i;
    EXPECT_EQ(Graphics::RenderTargetLevel(), 0);

    // Alternating surfaces push the device each time; its stack is shallower
    // than ours, and a set past it is refused with nothing left pushed.
    int32_t t = Create(4, 4);
    int32_t sets = 0;
    std::string refused;
    while (sets < kSurfaceStackDepth && refused.empty()) {
        refused = CallBuiltin("surface_set_target", Args({double(sets % 2 ? t : s)}));
        if (refused.empty()) ++sets;
    }
    EXPECT_EQ(refused,
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(GR_Surface_Stack_Depth(), sets);
    EXPECT_EQ(Graphics::RenderTargetLevel(), sets);
    for (int i = 0; i < sets; ++i) ASSERT_EQ(Number("surface_reset_target"), 1) << i;
    EXPECT_EQ(Graphics::RenderTargetLevel(), 0);
    // The screen is the target again.
    Rect(2, 2, 5, 5, 0x0000FF);
    EXPECT_TRUE(RgbNear(3, 3, kRed, 0));
}

TEST_F(SurfacesTest, SurfacesInUseCannotBeFreedOrResized) {
    int32_t s = Create(4, 4);
    ASSERT_EQ(Number("surface_set_target", {double(s)}), 1);
    EXPECT_EQ(CallBuiltin("surface_free", Args({double(s)})),
              "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
              "surface stack.");
    EXPECT_EQ(CallBuiltin("surface_resize", Args({double(s), 8, 8})),
              "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
              "surface stack.");
    Call("surface_reset_target");
    EXPECT_EQ(Number("surface_resize", {double(s), 8, 6}), 1);
    EXPECT_EQ(Number("surface_get_width", {double(s)}), 8);
    EXPECT_EQ(Number("surface_get_height", {double(s)}), 6);
    Call("surface_free", Args({-1}));  // does nothing

    // The application surface only records the size for the next frame.
    // As the room renderer keeps it: the id and the size its getters report.
    g_ApplicationSurface = int32_t(Number("surface_create", {8, 8}));
    g_ApplicationWidth = g_ApplicationHeight = 8;
    EXPECT_EQ(CallBuiltin("surface_resize", Args({double(g_ApplicationSurface), 9000, 10})),
              "Invalid surface dimensions");
    EXPECT_EQ(Number("surface_resize", {double(g_ApplicationSurface), 20, 10}), 1);
    EXPECT_EQ(Number("surface_get_width", {double(g_ApplicationSurface)}), 8);
    EXPECT_EQ(g_ApplicationPendingWidth, 20);
    EXPECT_EQ(g_ApplicationPendingHeight, 10);
    g_ApplicationPendingWidth = g_ApplicationPendingHeight = -1;
    GR_Surface_Free(g_ApplicationSurface, true);
    g_ApplicationSurface = kNoApplicationSurface;
    EXPECT_EQ(CallBuiltin("surface_create", Args({0, 10})),
              "Can't create a surface with either a width or height with a value less than or equal to zero");
    EXPECT_EQ(CallBuiltin("surface_create", Args({10, 10, 7})), "Surface can't be created with format 7\n");
}

// A resize to the size and format a surface has keeps its texture and what
// is drawn on it; any other resize makes a new rgba8 texture, as always.
TEST_F(SurfacesTest, AResizeToTheSizeItHasChangesNothing) {
    int32_t s = Create(8, 6);
    ASSERT_EQ(Number("surface_set_target", {double(s)}), 1);
    Call("draw_clear_alpha", {RValue(double(kRed & 0xFFFFFF)), RValue(1.0)});
    ASSERT_EQ(Number("surface_reset_target"), 1);
    const int32_t texture = GR_Surface_Get_Texture(s);
    NativeTexture* native = GR_Texture_Get_Native(texture);
    ASSERT_NE(native, nullptr);
    ASSERT_NE(native->resources, nullptr);
    const PlatGpuTexture* gpu = native->resources->texture;

    EXPECT_EQ(Number("surface_resize", {double(s), 8, 6}), 1);
    EXPECT_EQ(GR_Surface_Get_Texture(s), texture);
    EXPECT_EQ(GR_Texture_Get_Native(texture), native);
    ASSERT_NE(native->resources, nullptr);
    EXPECT_EQ(native->resources->texture, gpu) << "no new allocation";
    EXPECT_EQ(Number("surface_getpixel_ext", {double(s), 7, 5}), double(kRed)) << "the pixels stay";

    EXPECT_EQ(Number("surface_resize", {double(s), 8, 7}), 1);
    EXPECT_EQ(Number("surface_get_height", {double(s)}), 7);
    NativeTexture* resized = GR_Texture_Get_Native(GR_Surface_Get_Texture(s));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->height, 7);

    // Another format at the same size still becomes rgba8: the resize is real.
    int32_t single = int32_t(double(Call("surface_create", Args({8.0, 6.0, 9.0}))));
    ASSERT_GE(single, 0);
    ASSERT_EQ(GR_Surface_Get_Format(single), 9);
    EXPECT_EQ(Number("surface_resize", {double(single), 8, 6}), 1);
    EXPECT_EQ(GR_Surface_Get_Format(single), int32_t(SURFACE_RGBA8UNORM));
    Call("surface_free", Args({double(s)}));
    Call("surface_free", Args({double(single)}));
}

TEST_F(SurfacesTest, ALostDeviceTakesEverySurface) {
    int32_t s = Create(8, 8);
    ASSERT_EQ(Number("surface_set_target", {double(s)}), 1);
    Display_DeviceLost();
    ASSERT_TRUE(Display_HasDevice());
    EXPECT_EQ(Number("surface_exists", {double(s)}), 0);
    EXPECT_EQ(Number("surface_get_target"), -1);
    EXPECT_EQ(GR_Surface_Stack_Depth(), 0);
    EXPECT_EQ(CallBuiltin("draw_surface", Args({double(s), 0, 0})), "Trying to use non-existing surface.");
}

TEST_F(SurfacesTest, PixelsOfOtherFormatsAndFormatsThatCannotBeSaved) {
    int32_t f = int32_t(Number("surface_create", {4, 4, 14}));  // rgba16float
    ASSERT_EQ(Number("surface_set_target", {double(f)}), 1);
    Call("draw_clear", {RValue(double(0xFFFFFF))});
    Call("surface_reset_target");
    RValue all = Call("surface_getpixel_ext", Args({double(f), 1, 1}));
    ASSERT_EQ(all.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(all.pArray), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Array_ElementAt(all.pArray, i)->val, 1.0) << i;
    RValue colour = Call("surface_getpixel", Args({double(f), 1, 1}));
    ASSERT_EQ(colour.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(Array_Length(colour.pArray), 3) << "the colour without alpha";

    int32_t r8 = int32_t(Number("surface_create", {4, 4, 12}));
    RValue name;
    RValue_SetString(&name, (m_folder / "r8.png").string().c_str());
    EXPECT_EQ(CallBuiltin("surface_save", {RValue(double(r8)), name}),
              "F_SurfaceSave: surface format is surface_r8unorm but must be surface_rgba8unorm");
    EXPECT_FALSE(fs::exists(m_folder / "r8.png"));
    EXPECT_EQ(CallBuiltin("texture_global_scale", Args({3})),
              "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    EXPECT_EQ(CallBuiltin("texture_global_scale", Args({0})),
              "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
}

TEST_F(SurfacesTest, TiledSurfaceCoversTheScreen) {
    int32_t s = Create(8, 8);
    ASSERT_EQ(Number("surface_set_target", {double(s)}), 1);
    Call("draw_clear", {RValue(double(0x0000FF))});
    Call("surface_reset_target");
    Call("draw_surface_tiled", Args({double(s), 3, 3}));
    for (int p : {0, 20, 47}) EXPECT_TRUE(RgbNear(p, p, kRed, 0)) << p;
}

// Sizes and handles a script makes up are refused before they reach the GPU
// or the allocator: a target larger than the device makes, a saved rectangle
// larger than any texture, a texture handle beyond the table.
TEST_F(SurfacesTest, MadeUpSizesAndTextureHandlesAreRefused) {
    int32_t side = Graphics::MaxTextureSize();
    EXPECT_EQ(Create(side + 1, 8), -1);
    EXPECT_EQ(Create(8, 1 << 30), -1);
    int32_t id = Create(4, 4);
    EXPECT_GE(id, 0);
    std::string name = (m_folder / "huge.png").string();
    RValue file;
    RValue_SetString(&file, name.c_str());
    Call("surface_save_part", {RValue(double(id)), file, RValue(0.0), RValue(0.0), RValue(double(1 << 30)),
                               RValue(double(1 << 30))});
    EXPECT_FALSE(fs::exists(name));
    // A corner and size at the ends of the integers cover nothing of the window.
    Call("screen_save_part", {file, RValue(-2147483648.0), RValue(0.0), RValue(-2147483648.0), RValue(10.0)});
    Call("screen_save_part", {file, RValue(2147483647.0), RValue(0.0), RValue(2147483647.0), RValue(10.0)});
    EXPECT_FALSE(fs::exists(name));

    RValue texture = Call("surface_get_texture", Args({double(id)}));
    EXPECT_EQ(double(Call("texture_get_texel_width", {texture})), 0.25);
    // A handle whose low 32 bits name that texture is still no texture.
    RValue beyond;
    beyond.v64 = (int64_t(1) << 32) + texture.v64;
    beyond.flags = 0;
    beyond.kind = VALUE_PTR;
    EXPECT_EQ(double(Call("texture_get_texel_width", {beyond})), 1.0);
    Call("surface_free", Args({double(id)}));
}

}  // namespace
