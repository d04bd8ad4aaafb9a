// The render-state manager, its stack, and the state-object cache's value
// maps and uniform block contents.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/gfx/render_state.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/script/console_log.h"

namespace {

// The sink is a plain function with no context argument, so the lines it receives are kept in a
// global that SetUp empties before each test.
std::vector<std::string> g_lines;
void Sink(HostConsole, const char* line) { g_lines.push_back(line); }

class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        HostLog_SetSink(Sink);
        // A new manager starts with dirty bits set. Applying them here lets the tests begin from a
        // state where nothing is pending.
        states.ApplyDirty();
    }
    void TearDown() override { HostLog_SetSink(nullptr); }
    // Counts exact matches, trailing newline included, so a test can tell one report from repeated
    // ones.
    int Logged(const std::string& line) {
        int n = 0;
        for (const auto& seen : g_lines) n += seen == line;
        return n;
    }
    RenderStateManager states;
};

// States are held as 32-bit words, and float states as their bit patterns: 0x3F800000 is 1.0f.
// Reading an index outside the table, such as 36 or -1, gives 0, and writing to one changes
// nothing.
TEST_F(RenderStateTest, DefaultsAndOutOfRangeIndexes) {
    RenderStateManager fresh;
    EXPECT_NE(fresh.AnyDirty(), 0u);
    struct Case {
        int32_t index;
        uint32_t value;
    } cases[] = {{RS_ZFUNC, 4}, {RS_SRCBLEND, 5}, {RS_DESTBLEND, 6}, {RS_BLENDENABLE, 1},
                 {RS_FOGEND, 0x3F800000u}, {RS_STENCILMASK, 0xFFFFFFFFu}, {RS_COLORWRITEENABLE, 15}, {36, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(fresh.GetRenderState(c.index), c.value) << c.index;
    EXPECT_EQ(fresh.GetSamplerState(3, SS_MAXANISO), 16u);
    EXPECT_EQ(fresh.GetSamplerState(0, SS_MAXMIP), RenderState_FloatBits(16.0f));
    EXPECT_EQ(fresh.GetSamplerState(8, 0), 0u);
    fresh.SetRenderState(40, 1);  // ignored
    fresh.SetSamplerState(0, 10, 1);
    EXPECT_EQ(fresh.GetSamplerState(0, 10), 0u);
}

// Dirtiness is judged against the applied value, not by whether a setter was called: 0 to 1 marks
// the state, and 1 back to 0 before any apply unmarks it.
TEST_F(RenderStateTest, SettingBackToTheAppliedValueClearsTheDirtyBit) {
    EXPECT_EQ(states.AnyDirty(), 0u);
    states.SetRenderState(RS_ZTESTENABLE, 1);
    EXPECT_NE(states.AnyDirty(), 0u);
    states.SetRenderState(RS_ZTESTENABLE, 0);
    EXPECT_EQ(states.AnyDirty(), 0u);
    states.SetSamplerState(2, SS_ADDRESSU, 0);
    EXPECT_EQ(states.AnyDirty(), 1u);  // sampler changes show as bit 0
    states.ApplyDirty();
    EXPECT_EQ(states.GetAppliedSamplerState(2, SS_ADDRESSU), 0u);
    EXPECT_EQ(states.AnyDirty(), 0u);
}

TEST_F(RenderStateTest, StackOverflowKeepsTheTopSpareAndUnderflowReadsSlotZero) {
    for (int i = 1; i <= 32; ++i) {
        states.SetRenderState(RS_ALPHAREF, uint32_t(i));
        states.PushStates();
    }
    // The first 31 pushes save the values 1 to 31. The 32nd finds no room, logs one line and
    // leaves the depth alone, so 32 is not saved: the pop brings back 31, and the entry below it
    // holds 30.
    EXPECT_EQ(states.Depth(), 31);
    EXPECT_EQ(Logged("GPU state stack has run out of space\n"), 1);
    states.PopStates(false);
    EXPECT_EQ(states.GetRenderState(RS_ALPHAREF), 31u);
    EXPECT_EQ(states.PeekPrevState(RS_ALPHAREF), 30u);

    RenderStateManager empty;
    empty.SetRenderState(RS_ALPHAREF, 7);
    // With nothing pushed, the peek gives 0 and not the current value 7. The pop that follows is
    // reported too and must not take the depth below 0.
    EXPECT_EQ(empty.PeekPrevState(RS_ALPHAREF), 0u);
    EXPECT_EQ(Logged("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n"), 1);
    empty.PopStates(false);
    EXPECT_EQ(Logged("Attempting to drop below bottom of GPU state stack\n"), 1);
    EXPECT_EQ(empty.Depth(), 0);
}

TEST_F(RenderStateTest, ForgottenTexturesAreNotRestoredAndPopsWithoutTexturesKeepTheStages) {
    // These made-up addresses serve only as distinct identities, so nothing reached from this test
    // may dereference them.
    auto* a = reinterpret_cast<NativeTexture*>(0x1000);
    auto* b = reinterpret_cast<NativeTexture*>(0x2000);
    states.SetStageTexture(0, a);
    states.SetStageTexture(1, b);
    states.PushStates();
    states.ForgetTexture(a);
    EXPECT_EQ(states.GetStageTexture(0), nullptr);
    states.SetStageTexture(1, nullptr);
    // Stage 1 held b at the push and was set to null afterwards. Popping with false must leave it
    // null instead of bringing b back.
    states.PopStates(false);
    EXPECT_EQ(states.GetStageTexture(1), nullptr);
}

TEST_F(RenderStateTest, BlendModesAndInterpolation) {
    struct Case {
        int32_t mode;
        uint32_t source, destination;
    } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
    for (const auto& c : cases) {
        // These calls act on the global g_States, not on the fixture's manager. Colour and alpha
        // factors are set alike, and the unknown mode 7 falls back to the pair of mode 0.
        GR_Set_Blend_Mode(c.mode);
        EXPECT_EQ(g_States.GetRenderState(RS_SRCBLEND), c.source) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(RS_SRCBLENDALPHA), c.source) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(RS_DESTBLEND), c.destination) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(RS_DESTBLENDALPHA), c.destination) << c.mode;
    }
    GR_Texture_Set_Interpolation(false);
    EXPECT_FALSE(GR_Texture_Get_Interpolation());
    // Reading stage 7 shows that the setting reaches beyond the first stage.
    EXPECT_EQ(g_States.GetSamplerState(7, SS_MINFILTER), 0u);
    GR_Texture_Set_Interpolation(true);
    EXPECT_TRUE(GR_Texture_Get_Interpolation());
}

// Blend values without a mapping (0, 12, 13, 99) become 1. The alpha map also swaps colour factors
// for alpha ones: 3 to 5, 4 to 6, 9 to 7 and 10 to 8. Outside 1 to 8, comparisons become 8 and
// stencil operations 1.
TEST(StateManagerTest, ValueMaps) {
    struct Case {
        uint32_t in, blend, blendAlpha, comparison, stencil;
    } cases[] = {
        {0, 1, 1, 8, 1},   {1, 1, 1, 1, 1},   {2, 2, 2, 2, 2},   {3, 3, 5, 3, 3},   {4, 4, 6, 4, 4},
        {5, 5, 5, 5, 5},   {6, 6, 6, 6, 6},   {7, 7, 7, 7, 7},   {8, 8, 8, 8, 8},   {9, 9, 7, 8, 1},
        {10, 10, 8, 8, 1}, {11, 11, 11, 8, 1}, {12, 1, 1, 8, 1}, {13, 1, 1, 8, 1}, {14, 14, 14, 8, 1},
        {15, 15, 15, 8, 1}, {99, 1, 1, 8, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateManager::MapBlend(c.in), c.blend) << c.in;
        EXPECT_EQ(StateManager::MapBlendAlpha(c.in), c.blendAlpha) << c.in;
        EXPECT_EQ(StateManager::MapComparison(c.in), c.comparison) << c.in;
        EXPECT_EQ(StateManager::MapStencilOp(c.in), c.stencil) << c.in;
    }
    StateManager::SetRenderState(RS_SRCBLEND, 3);
    StateManager::SetRenderState(RS_SRCBLENDALPHA, 3);
    StateManager::SetRenderState(RS_DESTBLEND, 12);
    StateManager::SetRenderState(RS_DESTBLENDALPHA, 12);
    uint32_t factors[4];
    // The order is source, destination, source alpha, destination alpha. Both sources were set to
    // 3, but the alpha one passes through the alpha map and comes out as 5; the unmapped 12 comes
    // out as 1 in both destinations.
    StateManager::BlendFactors(factors);
    EXPECT_EQ(factors[0], 3u);  // source colour
    EXPECT_EQ(factors[2], 5u);  // source alpha
    EXPECT_EQ(factors[1], 1u);
    EXPECT_EQ(factors[3], 1u);
}

// Copying the bytes avoids reading a float through a byte pointer, which would break the aliasing
// and alignment rules.
float FloatAt(const uint8_t* bytes, int offset) {
    float v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}
uint32_t WordAt(const uint8_t* bytes, int offset) {
    uint32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}

TEST(StateManagerTest, MaterialBlocks) {
    StateManager::SetRenderState(RS_FOGENABLE, 1);
    StateManager::SetRenderState(RS_FOGCOLOR, 0x00336699u);
    StateManager::SetRenderState(RS_ALPHATESTENABLE, 1);
    StateManager::SetRenderState(RS_ALPHAREF, 51);
    uint8_t pixel[32];
    StateManager::BuildPixelMaterial(pixel);
    EXPECT_EQ(WordAt(pixel, 0), 1u);
    // The lowest byte of the fog colour is red, so 0x99 comes first at offset 4 and 0x33 last at
    // offset 12. The alpha reference is scaled the same way: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(FloatAt(pixel, 4), 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(FloatAt(pixel, 12), 0x33 / 255.0f);
    EXPECT_EQ(WordAt(pixel, 16), 1u);
    EXPECT_FLOAT_EQ(FloatAt(pixel, 20), 0.2f);

    struct Case {
        // The block stores 1 / (end - start), which spares the shader a division. An empty range
        // (10 to 10) or a reversed one (10 to 5) gives 1; 100 to 300 gives 1/200.
        float start, end, rcp;
    } cases[] = {{0, 1, 1}, {10, 10, 1}, {10, 5, 1}, {100, 300, 1.0f / 200}};
    for (const auto& c : cases) {
        StateManager::SetRenderState(RS_FOGSTART, RenderState_FloatBits(c.start));
        StateManager::SetRenderState(RS_FOGEND, RenderState_FloatBits(c.end));
        uint8_t vertex[16];
        StateManager::BuildVertexMaterial(vertex);
        EXPECT_FLOAT_EQ(FloatAt(vertex, 8), c.start);
        EXPECT_FLOAT_EQ(FloatAt(vertex, 12), c.rcp) << c.start << ".." << c.end;
    }
}

TEST(StateManagerTest, LightsGoToTheArrayOfTheirKind) {
    const float direction[3] = {0, 0, 1}, position[3] = {5, 6, 7};
    StateManager::SetLight(0, true, 0, direction, 0, 0xFF0000FFu);
    StateManager::SetLight(1, true, 1, position, 50, 0xFF00FF00u);
    StateManager::SetLight(2, false, 1, position, 50, 0xFF00FF00u);
    // The block is a 16-byte head, then 8 directional entries of 32 bytes from offset 16 and 8
    // point entries from 272, which ends at 528. A light keeps its index in the array of its kind,
    // and the same index in the other array gets the off entry.
    uint8_t bytes[528];
    StateManager::BuildLighting(bytes);
    EXPECT_FLOAT_EQ(FloatAt(bytes, 16 + 8), 1.0f);         // directional 0: direction z
    EXPECT_FLOAT_EQ(FloatAt(bytes, 16 + 16), 1.0f);        // red
    EXPECT_FLOAT_EQ(FloatAt(bytes, 272 + 4), 1.0f);        // point 0 is the off entry: (0, 1, 0)
    EXPECT_FLOAT_EQ(FloatAt(bytes, 272 + 32 + 0), 5.0f);   // point 1: position
    EXPECT_FLOAT_EQ(FloatAt(bytes, 272 + 32 + 12), 50.0f); // range
    EXPECT_FLOAT_EQ(FloatAt(bytes, 16 + 32 + 4), 1.0f);    // directional 1 is the off entry
    // Offset 20 is the green part of the colour. The light was given full green, so 0 here comes
    // from its being disabled.
    EXPECT_FLOAT_EQ(FloatAt(bytes, 272 + 64 + 20), 0.0f);  // disabled light 2: no colour
}

TEST(StateManagerTest, AnisotropicSamplerWhateverTheOtherFilters) {
    StateManager::SetSamplerState(1, SS_MIPFILTER, 2);
    StateManager::SetSamplerState(1, SS_MINFILTER, 0);
    StateManager::SetSamplerState(1, SS_MAGFILTER, 0);
    StateManager::SetSamplerState(1, SS_ADDRESSU, 0);
    // The mip filter value 2 alone selects anisotropic filtering, since min and mag are both 0.
    // ADDRESSV is not set here, so clampV comes from what the stage already held.
    StateManager::SamplerValues v = StateManager::SamplerFor(1);
    EXPECT_TRUE(v.anisotropic);
    EXPECT_FALSE(v.clampU);
    EXPECT_TRUE(v.clampV);
    StateManager::SetSamplerState(1, SS_MIPFILTER, 0);
    EXPECT_FALSE(StateManager::SamplerFor(1).anisotropic);
}

}  // namespace
