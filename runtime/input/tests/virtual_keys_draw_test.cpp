#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/input/io_state.h"
#include "runtime/input/virtual_keys.h"

TEST_F(GfxTest, ShownVirtualKeysDrawAsWhiteQuadsOnTheSurface) {
    g_InputServices = {};
    g_InputServices.clientSize = [](int32_t* w, int32_t* h) {
        *w = kWidth;
        *h = kHeight;
        return true;
    };
    // The GUI is half the window's size: keys are drawn twice as large.
    g_InputServices.guiSize = [](int32_t* w, int32_t* h) {
        *w = kWidth / 2;
        *h = kHeight / 2;
        return true;
    };
    IO_VirtualKeysCreate();
    int32_t shown = IO_VirtualKeyAdd(4, 4, 4, 4, 65);
    IO_VirtualKeyAt(shown - 1)->flags |= 2;
    IO_VirtualKeyAdd(20, 4, 4, 4, 66);  // not shown
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    IO_VirtualKeysDraw();
    Graphics::Flush();
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    } probes[] = {{8, 8, kWhite}, {15, 15, kWhite}, {16, 16, kBlack}, {7, 8, kBlack}, {42, 10, kBlack}};
    for (const Probe& p : probes) EXPECT_TRUE(Near(ScreenPixel(p.x, p.y), p.colour)) << p.x << "," << p.y;
    IO_VirtualKeysFree();
    g_InputServices = {};
}
