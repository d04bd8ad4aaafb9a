// A headless window with graphics started and the graphics and shader
// modules' builtins registered, for drawing tests that call builtins as
// compiled code does and read the pixels back. Each test starts on an opaque
// black screen.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shaders.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/tests/builtin_calls.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/window/view_mapping.h"

class DrawTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        if (HasFatalFailure()) return;
        RaiseErrorsAsExceptions();
        Code_Function_Free();
        DrawBuiltins_Install();
        // The graphics module as the drawing area alone has it, then the shaders'.
        DrawBuiltins_RegisterDisplayToPrimitives();
        DrawBuiltins_RegisterTextureQueries();
        DrawBuiltins_RegisterSpritesAndSurfaces();
        DrawBuiltins_RegisterSwfSwitches();
        DebugOverlayBuiltins_Register();
        Shader_RegisterBuiltins();
        Surfaces_Reset();
        // The drawing area as the host records it for the window's size.
        g_ViewMappingInputs.drawWidth = kWidth;
        g_ViewMappingInputs.drawHeight = kHeight;
        DrawState_Reset(false);
        GR_Draw_Set_Circle_Precision(24);
        Call("draw_clear", {RValue(0.0)});
    }

    void TearDown() override {
        Surfaces_Reset();
        Code_Function_Free();
        GfxTest::TearDown();
    }

public:
    // Calls a builtin; a raised error fails the test.
    RValue Call(const char* name, std::vector<RValue> args = {}) {
        RValue out;
        std::string error = CallBuiltin(name, std::move(args), &out);
        EXPECT_EQ(error, "") << name;
        return out;
    }

    static std::vector<RValue> Args(std::initializer_list<double> numbers) {
        std::vector<RValue> out;
        for (double n : numbers) out.emplace_back(n);
        return out;
    }

protected:
    // The colour of a screen pixel near a colour word, alpha aside: the
    // blend mode mixes the target's alpha too, which nothing here shows.
    bool RgbNear(int32_t x, int32_t y, uint32_t word, int tolerance = 3) {
        Rgba p = ScreenPixel(x, y);
        p.a = uint8_t(word >> 24);
        return Near(p, word, tolerance);
    }
};

// The colour word of a source colour at an alpha over opaque black.
inline uint32_t OverBlack(uint32_t bgr, double alpha) {
    auto channel = [&](int shift) { return uint32_t(std::lround(((bgr >> shift) & 0xFF) * alpha)) << shift; };
    return 0xFF000000u | channel(0) | channel(8) | channel(16);
}
