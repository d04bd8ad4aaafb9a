// The graphics builtins called by name: matrices and the script's matrix
// stack, lights, GPU states (and what they change in drawn pixels), and the
// state map round trip.
#include <cmath>
#include <map>
#include <string>

#include "runtime/core/array.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gpu_state_maps.h"
#include "runtime/gfx/lights.h"
#include "runtime/gfx/tests/builtin_calls.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/io/async_request.h"
#include "runtime/data/game_image.h"

namespace {

RValue Num(double v) { return RValue(v); }

// Gives an empty list for a result that is not an array, so a comparison after a failed call
// reports a wrong length instead of reading elements that are not there.
std::vector<double> Reals(const RValue& value) {
    std::vector<double> out;
    if (value.Kind() != VALUE_ARRAY) return out;
    for (int i = 0; i < Array_Length(value.pArray); ++i) out.push_back(RValue_ToReal(Array_ElementAt(value.pArray, i)));
    return out;
}

RValue Array(const std::vector<double>& values) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // Elements are stored from the last index down to 0, so the first store already names the
    // highest index. An empty list stores nothing.
    for (int i = int(values.size()) - 1; i >= 0; --i) {
        RValue element(values[size_t(i)]);
        RValue_StoreArrayElement(&array, &element, nullptr, i);
    }
    return array;
}

std::vector<double> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// For calls that must succeed: an error text fails the test but does not stop it, and the result
// is returned as it stands. Tests that expect an error use CallBuiltin directly and compare its
// text.
RValue Call(const char* name, std::vector<RValue> args = {}) {
    RValue out;
    std::string error = CallBuiltin(name, std::move(args), &out);
    EXPECT_EQ(error, "") << name;
    return out;
}

// ds_maps as the data-structure module keeps them, reduced to what the gpu
// builtins need: entries in the order they were made.
std::vector<std::vector<std::pair<std::string, double>>> g_maps;

// Takes the place of the map-creating service. The id returned is the position in g_maps, so the
// first map after SetUp's clear is 0.
int32_t CreateMap(const AsyncMapEntry* entries, int32_t count) {
    g_maps.emplace_back();
    for (int32_t i = 0; i < count; ++i) g_maps.back().push_back({entries[i].key, entries[i].number});
    return int32_t(g_maps.size()) - 1;
}

// Takes the place of the map-visiting service. It returns false for an id that names no map, which
// gpu_set_state turns into its "ds_map index is invalid" error.
bool VisitMap(int32_t map, void (*entry)(void*, const RValue*, const RValue*), void* context) {
    if (map < 0 || map >= int32_t(g_maps.size())) return false;
    for (const auto& [key, number] : g_maps[size_t(map)]) {
        // The key and value live for one turn of the loop, so the callback has to take what it
        // needs during the call.
        RValue k, v(number);
        RValue_SetString(&k, key.c_str());
        entry(context, &k, &v);
    }
    // A numeric key and an unknown name are passed over.
    RValue numeric(3.0), unknown, value(1.0);
    RValue_SetString(&unknown, "no_such_state");
    entry(context, &numeric, &value);
    entry(context, &unknown, &value);
    return true;
}

// Fixture for the builtins: on top of the base fixture's window it installs the named functions
// and points the two map services at g_maps. The globals it replaces are saved first and put back
// in TearDown, so that later tests in the same process do not see them.
class GfxBuiltinsTest : public GfxTest {
protected:
    void SetUp() override {
        // The base fixture goes first because it starts graphics; the light and render state
        // resets at the end of this method come after that.
        GfxTest::SetUp();
        RaiseErrorsAsExceptions();
        m_savedModel = g_NewGameModel;
        g_NewGameModel = true;
        // Freed before the installs and again in TearDown, so one test's registrations do not
        // carry over to the next.
        Code_Function_Free();
        Graphics_InstallBuiltins();
        InitGraphicsFunctions();
        m_savedMaps = g_AsyncMapServices;
        m_savedVisit = g_GpuStateMapServices;
        // Only the create and visit members are replaced; the other members of both service
        // records stay as they were.
        g_AsyncMapServices.create = CreateMap;
        g_GpuStateMapServices.visit = VisitMap;
        g_maps.clear();
        Light_Reset();
        GR_Reset_Render_State();
    }
    void TearDown() override {
        g_AsyncMapServices = m_savedMaps;
        g_GpuStateMapServices = m_savedVisit;
        Code_Function_Free();
        g_NewGameModel = m_savedModel;
        Error_SetRaiseHandler(nullptr);
        // Last, because this shuts graphics down after the fixture's own globals are back in
        // place.
        GfxTest::TearDown();
    }
    bool m_savedModel = false;
    AsyncMapServices m_savedMaps;
    GpuStateMapServices m_savedVisit;
};

::testing::AssertionResult MatrixNear(const std::vector<double>& seen, const std::vector<double>& expected) {
    // The lengths are compared first so that the loop can index both lists. Despite the name it
    // also serves for transformed points of three or four values.
    if (seen.size() != expected.size()) return ::testing::AssertionFailure() << "length " << seen.size();
    for (size_t i = 0; i < seen.size(); ++i)
        if (std::fabs(seen[i] - expected[i]) > 1e-5)
            return ::testing::AssertionFailure() << "element " << i << " is " << seen[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

// Matrices are 16 numbers, row by row, and points are row vectors, so a translation sits in
// elements 12, 13 and 14. matrix_build takes position, then rotation, then scale, three numbers
// each.
TEST_F(GfxBuiltinsTest, MatricesAreBuiltMultipliedAndTransformAsRowVectors) {
    std::vector<double> translated = Identity();
    translated[12] = 10, translated[13] = 20, translated[14] = 30;
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_build", {Num(10), Num(20), Num(30), Num(0), Num(0), Num(0), Num(1),
                                                         Num(1), Num(1)})),
                           translated));
    std::vector<double> spun = Reals(Call("matrix_build", {Num(0), Num(0), Num(0), Num(0), Num(0), Num(90), Num(2),
                                                           Num(3), Num(1)}));
    ASSERT_EQ(spun.size(), 16u);
    // Element 1 is row 0, column 1. The turn of 90 degrees puts -1 there and the y scale of 3
    // makes it -3; element 4 is 1 times the x scale of 2. Scaling first would give -2 and 3
    // instead, so these two values pin the order: rotate, then scale.
    EXPECT_NEAR(spun[1], -3, 1e-5);
    EXPECT_NEAR(spun[4], 2, 1e-5);
    EXPECT_EQ(CallBuiltin("matrix_build", {Num(1)}), "Illegal argument count or type");

    // Translate then scale: the point moves first.
    std::vector<double> scale = Identity();
    // Elements 0, 5 and 10 scale x, y and z; element 15 stays 1, so the translation is not divided
    // away.
    scale[0] = scale[5] = scale[10] = 2;
    RValue product = Call("matrix_multiply", {Array(translated), Array(scale)});
    // The point (1, 1, 1) moves to (11, 21, 31) and then doubles to (22, 42, 62). With the
    // operands of the product swapped it would be (12, 22, 32).
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_transform_vertex", {product, Num(1), Num(1), Num(1)})), {22, 42, 62}));
    // A fourth coordinate is optional: three numbers in give three back, four give four.
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_transform_vertex", {Array(Identity()), Num(1), Num(2), Num(3), Num(4)})),
                           {1, 2, 3, 4}));
    // Count, type and number of elements have separate messages, so each of these calls gets
    // exactly one thing wrong.
    EXPECT_EQ(CallBuiltin("matrix_multiply", {Array(Identity())}), "Illegal argument count expected 2 got 1");
    EXPECT_EQ(CallBuiltin("matrix_multiply", {Num(1), Array(Identity())}), "Illegal argument type expected array");
    EXPECT_EQ(CallBuiltin("matrix_multiply", {Array({1, 2}), Array(Identity())}),
              "Illegal matrix expected array with 16 elements");
    EXPECT_EQ(CallBuiltin("matrix_transform_vertex", {Array({1, 2, 3}), Num(1), Num(1), Num(1)}), "Illegal matrix");
    EXPECT_EQ(CallBuiltin("matrix_build_projection_perspective", {Num(0), Num(1), Num(1), Num(10)}),
              "matrix_build_projection_perspective() - can't have width or height of zero");
    EXPECT_EQ(CallBuiltin("matrix_build_projection_perspective_fov", {Num(60), Num(0), Num(1), Num(10)}),
              "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
}

// Covers both ends of matrix_set: the value that matrix_get returns, and where a rectangle lands
// on the screen.
TEST_F(GfxBuiltinsTest, TheRenderersMatricesRoundTripAndMoveWhatIsDrawn) {
    std::vector<double> world = Identity();
    world[12] = 32;  // everything moves 32 pixels right
    Call("matrix_set", {Num(MATRIX_WORLD), Array(world)});
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_get", {Num(MATRIX_WORLD)})), world));
    // The view's contents are not known here, so it is read, written back and compared with the
    // first reading.
    RValue view = Call("matrix_get", {Num(MATRIX_VIEW)});
    Call("matrix_set", {Num(MATRIX_VIEW), view});
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_get", {Num(MATRIX_VIEW)})), Reals(view)));
    // One value past each end of the accepted types; reading and writing must refuse both alike.
    for (double type : {3.0, -1.0}) {
        EXPECT_EQ(CallBuiltin("matrix_get", {Num(type)}), "Illegal matrix type");
        EXPECT_EQ(CallBuiltin("matrix_set", {Num(type), Array(world)}), "Illegal matrix type");
    }
    EXPECT_EQ(CallBuiltin("matrix_set", {Num(MATRIX_WORLD)}), "Illegal argument type, expecting matrix");
    EXPECT_EQ(CallBuiltin("matrix_set", {Num(MATRIX_WORLD), Array({1})}), "Illegal matrix");

    Graphics::Clear(kBlack, 1.0f, 0, 7);
    // The rectangle covers x from 0 to 16 and the world matrix adds 32, so it lands on 32 to 48:
    // pixel 40 is green and pixel 8 keeps the clear colour.
    FillRect(0, 0, 16, 48, kGreen);
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(40, 20), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(8, 20), kBlack));
    // The rectangle was flushed above while the moved world was still set; the identity now keeps
    // that shift away from anything drawn later.
    Call("matrix_set", {Num(MATRIX_WORLD), Array(Identity())});
}

TEST_F(GfxBuiltinsTest, TheMatrixStackHoldsFiftyAndComposesPushes) {
    // A push without an argument also takes a place: fifty succeed and the fifty-first is refused.
    for (int i = 0; i < 50; ++i) Call("matrix_stack_push");
    EXPECT_EQ(CallBuiltin("matrix_stack_push"), "matrix_stack_push() - stack is full");
    Call("matrix_stack_clear");
    EXPECT_EQ(Call("matrix_stack_is_empty").val, 1.0);

    // m moves x by 5 and n scales x by 3. Pushing n on top of m must give n times m, whose element
    // 12 stays 5; m times n would move first and scale the move as well, giving 15.
    std::vector<double> m = Identity(), n = Identity();
    m[12] = 5;
    n[0] = 3;
    Call("matrix_stack_push", {Array(m)});
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_stack_top")), m));
    Call("matrix_stack_push", {Array(n)});
    std::vector<double> nm = n;  // N x M: scale, then move
    nm[12] = 5;
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_stack_top")), nm));
    EXPECT_EQ(CallBuiltin("matrix_stack_push", {Num(1)}), "matrix_stack_push() - argument must be matrix");
    EXPECT_EQ(CallBuiltin("matrix_stack_set", {Array({1, 2})}), "matrix_stack_set() - Illegal matrix");
    EXPECT_EQ(Call("matrix_stack_is_empty").val, 0.0);
    // Two pushes succeeded, so four pops go past the bottom. That raises no error, and the top of
    // an empty stack reads as the identity.
    for (int i = 0; i < 4; ++i) Call("matrix_stack_pop");
    EXPECT_EQ(Call("matrix_stack_is_empty").val, 1.0);
    EXPECT_TRUE(MatrixNear(Reals(Call("matrix_stack_top")), Identity()));
}

// draw_light_get returns seven numbers: enabled, kind (0 for direction, 1 for point), x, y, z,
// range and colour.
TEST_F(GfxBuiltinsTest, LightsReadBackAsTheyWereDefined) {
    EXPECT_EQ(Call("draw_light_get_ambient").val, 4294967295.0);
    Call("draw_light_define_direction", {Num(1), Num(0), Num(0), Num(2), Num(255)});
    std::vector<double> light = Reals(Call("draw_light_get", {Num(1)}));
    // The direction (0, 0, 2) comes back negated and with length 1, as (-0, -0, -1). The colour
    // 255 gains full alpha: 0xFF0000FF is 4278190335.
    EXPECT_EQ(light, (std::vector<double>{0, 0, -0.0, -0.0, -1, 1, 4278190335.0}));
    // Comparing doubles with == treats -0.0 and 0.0 as equal, so the sign of the negated zero
    // needs a check of its own.
    EXPECT_TRUE(std::signbit(light[2]));
    Call("draw_light_enable", {Num(1), RValue(true)});
    EXPECT_EQ(Reals(Call("draw_light_get", {Num(1)}))[0], 1.0);
    Call("draw_light_define_point", {Num(7), Num(10), Num(20), Num(30), Num(100), Num(16777215)});
    // A point light's position comes back as given, not negated or shortened. Index 7 is the last
    // one allowed, and 0xFFFFFF gains full alpha like the colour above.
    EXPECT_EQ(Reals(Call("draw_light_get", {Num(7)})), (std::vector<double>{0, 1, 10, 20, 30, 100, 4294967295.0}));
    Call("draw_light_define_ambient", {Num(255)});
    // Unlike the light colours, the ambient colour gets no alpha added: 255 reads back as 255.
    EXPECT_EQ(Call("draw_light_get_ambient").val, 255.0);
    Call("draw_set_lighting", {RValue(true)});
    EXPECT_EQ(Call("draw_get_lighting").val, 1.0);
    EXPECT_EQ(g_States.GetRenderState(RS_LIGHTING), 1u);
    Call("draw_set_lighting", {RValue(false)});

    const char range[] = "Light index out of range - must be between 0 and 7 (inclusive)";
    // 8 and -1 lie just outside the range. draw_light_get words its range error differently from
    // the other two, hence the separate text below.
    EXPECT_EQ(CallBuiltin("draw_light_enable", {Num(8), RValue(true)}), range);
    EXPECT_EQ(CallBuiltin("draw_light_define_point", {Num(-1), Num(0), Num(0), Num(0), Num(1), Num(0)}), range);
    EXPECT_EQ(CallBuiltin("draw_light_get", {Num(8)}), "draw_light_get() - light index out of range");
    EXPECT_EQ(CallBuiltin("draw_light_get"), "draw_light_get() - wrong number of arguments - should take light index");
}

// First the blend values as the script reads them back, then the refused calls, then pixels drawn
// under the states.
TEST_F(GfxBuiltinsTest, BlendModesAndColourWritesReadBackAndChangePixels) {
    Call("gpu_set_blendmode", {Num(1)});
    EXPECT_EQ(Call("gpu_get_blendmode").val, 1.0);
    EXPECT_EQ(Reals(Call("gpu_get_blendmode_ext")), (std::vector<double>{5, 2}));
    // With separate factors for alpha no single mode describes the state, so the mode reads -1.
    Call("gpu_set_blendmode_ext_sepalpha", {Num(5), Num(6), Num(2), Num(2)});
    EXPECT_EQ(Call("gpu_get_blendmode").val, -1.0);
    EXPECT_EQ(g_States.GetRenderState(RS_SEPARATEALPHABLENDENABLE), 1u);
    // 7 is no known mode and falls back to mode 0 without an error.
    Call("gpu_set_blendmode", {Num(7)});
    EXPECT_EQ(Call("gpu_get_blendmode").val, 0.0);
    // An array longer than two is accepted, and its pair 1, 4 reads back as mode 3; a single
    // value, as in the call below, is too short.
    Call("gpu_set_blendmode_ext", {Array({1, 4, 9})});
    EXPECT_EQ(Call("gpu_get_blendmode").val, 3.0);
    EXPECT_EQ(CallBuiltin("gpu_set_blendmode_ext", {Array({1})}), "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    EXPECT_EQ(CallBuiltin("gpu_set_blendmode_ext_sepalpha", {Num(1)}),
              "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters");
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {Num(1)}), "gpu_get_blendmode() - shouldn't take any arguments");
    // The expected message holds a form feed character. The literal is split after \x0C because a
    // hex escape takes every hex digit that follows, and the "a" of "alse" would be read as part
    // of it.
    EXPECT_EQ(CallBuiltin("gpu_set_blendenable", {}),
              "gpu_set_blendenable() - wrong number of parameters (takes a single true\x0C" "alse parameter)");

    // Additive blending: red over green gives yellow.
    Call("gpu_set_blendmode", {Num(0)});
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    FillRect(0, 0, 64, 48, kGreen);
    Call("gpu_set_blendmode", {Num(1)});
    // Red 255 is added to the green already there, so the left half becomes 0xFF00FFFF: red and
    // green full, blue 0.
    FillRect(0, 0, 32, 48, kRed);
    // Only red and alpha are written on the right half.
    Call("gpu_set_blendmode", {Num(0)});
    // The four flags are red, green, blue and alpha, in that order.
    Call("gpu_set_colourwriteenable", {RValue(true), RValue(false), RValue(false), RValue(true)});
    EXPECT_EQ(Reals(Call("gpu_get_colourwriteenable")), (std::vector<double>{1, 0, 0, 1}));
    // Blue is masked out and green keeps what the first rectangle left, so the magenta fill also
    // ends as 0xFF00FFFF.
    FillRect(32, 0, 64, 48, kBlue | kRed);
    // The mask is opened again before the flush, yet the fill above must still be drawn under the
    // mask that was set when it was queued.
    Call("gpu_set_colourwriteenable", {Array({1, 1, 1, 1})});
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(10, 10), 0xFF00FFFFu));
    EXPECT_TRUE(Near(ScreenPixel(50, 10), 0xFF00FFFFu));

    Call("gpu_set_colourwriteenable", {RValue(true), RValue(false), RValue(true), RValue(false)});
    // Red counts 1 and blue counts 4 in the mask, so these two together are 5.
    EXPECT_EQ(g_States.GetRenderState(RS_COLORWRITEENABLE), 5u);
    Call("gpu_set_colourwriteenable", {Array({1, 1, 1, 1})});
}

TEST_F(GfxBuiltinsTest, AlphaTestDiscardsFaintPixels) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    // With blending off, a faint pixel that passed the test would be written as plain white, so
    // black at (10, 10) can only mean that it was discarded.
    Call("gpu_set_blendenable", {RValue(false)});
    Call("gpu_set_alphatestenable", {RValue(true)});
    Call("gpu_set_alphatestref", {Num(128)});
    EXPECT_EQ(Call("gpu_get_alphatestenable").val, 1.0);
    EXPECT_EQ(Call("gpu_get_alphatestref").val, 128.0);
    // Alpha 0x40 is 64, below the reference of 128; alpha 0xFF in the next rectangle is above it.
    FillRect(0, 0, 32, 48, 0x40FFFFFFu);
    FillRect(32, 0, 64, 48, 0xFFFFFFFFu);
    Graphics::Flush();
    Call("gpu_set_alphatestenable", {RValue(false)});
    EXPECT_TRUE(Near(ScreenPixel(10, 10), kBlack));
    EXPECT_TRUE(Near(ScreenPixel(50, 10), kWhite));
}

TEST_F(GfxBuiltinsTest, FogSamplersAndDepthKeepTheirRules) {
    Call("gpu_set_fog", {RValue(true), Num(0x123456), Num(10), Num(100)});
    // Switching fog off ignores the other three arguments: the colour and range of the call above
    // remain, and only the enabled flag changes.
    Call("gpu_set_fog", {RValue(false), Num(255), Num(1), Num(2)});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{0, double(0xFF123456u), 10, 100}));
    EXPECT_EQ(CallBuiltin("gpu_set_fog", {Array({1, 2})}), "gpu_set_fog() - invalid array (must be 4 values)");

    for (double bad : {0.0, 17.0}) {
        // Cleared for each value, so the message found below belongs to this call and not to the
        // one before. A bad value is logged and raises no error.
        GfxLogLines().clear();
        Call("gpu_set_tex_max_aniso", {Num(bad)});
        EXPECT_TRUE(GfxLogged("gpu_set_tex_max_aniso() - value must be between 1 and 16\n")) << bad;
    }
    // The refused 0 was not stored.
    EXPECT_NE(Call("gpu_get_tex_max_aniso").val, 0.0);
    Call("gpu_set_tex_max_aniso", {Num(16)});
    // Setting without a stage reaches the numbered stages too, here stage 5.
    EXPECT_EQ(Call("gpu_get_tex_max_aniso_ext", {Num(5)}).val, 16.0);

    Call("gpu_set_texfilter", {RValue(true)});
    Call("gpu_set_texfilter_ext", {Num(3), RValue(false)});
    // Stage 9 is out of range. Setting it raises no error and changes nothing that the checks
    // below read; reading it gives 0 for the filter and -1 for the mip bias.
    Call("gpu_set_texfilter_ext", {Num(9), RValue(false)});
    EXPECT_EQ(Call("gpu_get_texfilter").val, 1.0);
    // Two spellings of this getter are called in this test, gpu_get_tex_filter_ext here and
    // gpu_get_texfilter_ext below, and both have to be registered.
    EXPECT_EQ(Call("gpu_get_tex_filter_ext", {Num(3)}).val, 0.0);
    EXPECT_EQ(g_States.GetSamplerState(3, SS_MINFILTER), 0u);
    EXPECT_EQ(Call("gpu_get_texfilter_ext", {Num(9)}).val, 0.0);
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {Num(9)}).val, -1.0);
    Call("gpu_set_tex_mip_bias_ext", {Num(2), Num(0.5)});
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {Num(2)}).val, 0.5);
    Call("gpu_set_texrepeat", {RValue(true)});
    EXPECT_EQ(Call("gpu_get_texrepeat").val, 1.0);
    EXPECT_EQ(g_States.GetSamplerState(7, SS_ADDRESSV), 0u);
    EXPECT_EQ(CallBuiltin("gpu_get_tex_min_mip_ext"),
              "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index");
    EXPECT_EQ(CallBuiltin("gpu_set_texrepeat_ext", {Num(1)}),
              "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)");

    // The depth is kept as given, beyond the drawing depth's clamp.
    Call("gpu_set_depth", {Num(20000)});
    EXPECT_EQ(Call("gpu_get_depth").val, 20000.0);
    Call("gpu_set_depth", {Num(0)});
}

// Saves the states to a map, changes them all to other values, then loads the map and checks that
// the saved values are back.
TEST_F(GfxBuiltinsTest, AStateMapRestoresEveryStateItHolds) {
    // 10.5 here and 0.25 below are not whole numbers, so a state kept as an integer would show.
    Call("gpu_set_fog", {RValue(true), Num(0xFF), Num(10.5), Num(100)});
    Call("gpu_set_tex_mip_bias_ext", {Num(3), Num(0.25)});
    Call("gpu_set_blendmode", {Num(2)});
    double map = Call("gpu_get_state").val;
    ASSERT_EQ(g_maps.size(), 1u);
    // The reference holds only until another map is added to g_maps, which may move the lists.
    const auto& entries = g_maps[size_t(map)];
    EXPECT_EQ(entries.size(), 98u);
    std::map<std::string, double> byName(entries.begin(), entries.end());
    // Operator [] creates a missing key with value 0, so a state missing from the map shows up as
    // a wrong number.
    EXPECT_EQ(byName["fogstart"], 10.5);
    EXPECT_EQ(byName["mipbias3"], 0.25);
    EXPECT_EQ(entries.front().first, "blendenable");
    EXPECT_EQ(entries.back().first, "mipenable7");

    // The values differ from the saved ones, so a gpu_set_state that did nothing would fail the
    // checks.
    Call("gpu_set_fog", {RValue(false), Num(0), Num(0), Num(0)});
    Call("gpu_set_tex_mip_bias", {Num(2)});
    Call("gpu_set_blendmode", {Num(3)});
    Call("gpu_set_state", {Num(map)});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{1, double(0xFF0000FFu), 10.5, 100}));
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {Num(3)}).val, 0.25);
    // The call without a stage had set the bias to 2 everywhere. Stage 4 going back to 0 while
    // stage 3 goes back to 0.25 shows that each is restored from its own entry.
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {Num(4)}).val, 0.0);
    EXPECT_EQ(Call("gpu_get_blendmode").val, 2.0);

    EXPECT_EQ(CallBuiltin("gpu_set_state", {Num(42)}), "gpu_set_state() - ds_map index is invalid");
    EXPECT_EQ(CallBuiltin("gpu_set_state"), "gpu_set_state() - wrong number of arguments - should take ds_map");
}

TEST_F(GfxBuiltinsTest, PushAndPopRestoreTheStates) {
    Call("gpu_set_ztestenable", {RValue(true)});
    Call("gpu_push_state");
    Call("gpu_set_ztestenable", {RValue(false)});
    Call("gpu_set_cullmode", {Num(3)});
    Call("gpu_pop_state");
    EXPECT_EQ(Call("gpu_get_ztestenable").val, 1.0);
    // The cull mode before the push was never set here, so the test only asks that the 3 set after
    // it is gone.
    EXPECT_NE(Call("gpu_get_cullmode").val, 3.0);
    EXPECT_EQ(Call("draw_flush").val, 0.0);
    EXPECT_EQ(Call("draw_texture_flush").val, 0.0);
}

}  // namespace

namespace {

// Two triangles of the lit kind (position, normal, colour, texture
// coordinate) facing the viewer.
void LitRect(float x0, float x1, float y1) {
    // Six vertices of 36 bytes each. They are only queued here; the caller flushes.
    auto* v = static_cast<Vertex36*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), 36, 6));
    // The normal (0, 0, -1) points against a light that shines along +z, so such a light falls on
    // the surface head on.
    Vertex36 corner{x0, 0, 0, 0, 0, -1, kWhite, 0, 0};
    v[0] = corner;
    // The corners run (x0, 0), (x1, 0), (x1, y1) and then (x1, y1), (x0, y1), (x0, 0), so the
    // triangles share the diagonal.
    v[1] = corner, v[1].x = x1;
    v[2] = v[1], v[2].y = y1;
    v[3] = v[2];
    v[4] = corner, v[4].y = y1;
    v[5] = corner;
}

TEST_F(GfxBuiltinsTest, TheBuiltInLitShaderSeesTheLightsTheBuiltinsDefine) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    Call("draw_light_define_ambient", {Num(0)});
    Call("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(1), Num(255)});
    Call("draw_light_enable", {Num(0), RValue(true)});
    Call("draw_set_lighting", {RValue(true)});
    LitRect(0, 32, 48);
    // Flushed before the light goes off, so the left half is drawn with it on. White vertices
    // under a red light come out red.
    Graphics::Flush();
    Call("draw_light_enable", {Num(0), RValue(false)});
    // Lighting is still on, but with no light enabled and an ambient of 0 nothing reaches the
    // right half, which turns black.
    LitRect(32, 64, 48);
    Graphics::Flush();
    Call("draw_set_lighting", {RValue(false)});
    EXPECT_TRUE(Near(ScreenPixel(10, 10), kRed));
    EXPECT_TRUE(Near(ScreenPixel(50, 10), kBlack));
}

}  // namespace

namespace {

TEST_F(GfxBuiltinsTest, TheDepthTestHidesWhatLiesBehind) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    Call("gpu_set_ztestenable", {RValue(true)});
    Call("gpu_set_zwriteenable", {RValue(true)});
    Call("gpu_set_zfunc", {Num(4)});  // less or equal
    EXPECT_EQ(Call("gpu_get_zfunc").val, 4.0);
    // Two green squares side by side at depth 100, one for each half of the screen.
    for (float x0 : {0.0f, 32.0f}) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 6));
        float x1 = x0 + 32;
        v[0] = Vertex16{x0, 0, 100, kGreen}, v[1] = Vertex16{x1, 0, 100, kGreen}, v[2] = Vertex16{x1, 48, 100, kGreen};
        v[3] = v[2], v[4] = Vertex16{x0, 48, 100, kGreen}, v[5] = v[0];
    }
    Graphics::Flush();
    // Behind the green: hidden on the left, drawn on the right where the test is off.
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3));
    v[0] = Vertex16{0, 0, 200, kRed}, v[1] = Vertex16{32, 0, 200, kRed}, v[2] = Vertex16{0, 48, 200, kRed};
    // Draws the left triangle while the depth test is still on: 200 is not less than or equal to
    // 100, so it is rejected.
    Graphics::Flush();
    Call("gpu_set_ztestenable", {RValue(false)});
    v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3));
    v[0] = Vertex16{32, 0, 200, kRed}, v[1] = Vertex16{64, 0, 200, kRed}, v[2] = Vertex16{32, 48, 200, kRed};
    Graphics::Flush();
    Call("gpu_set_zwriteenable", {RValue(false)});
    // Both sample points lie 4 pixels in from the right-angled corner of their red triangle, well
    // inside it, so green on the left means hidden and not missed.
    EXPECT_TRUE(Near(ScreenPixel(4, 4), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(36, 4), kRed));
}

// A whole clear after depth-tested drawing puts the depth back, even though
// the clear before it wrote the same value: what was drawn in between counts.
TEST_F(GfxBuiltinsTest, AClearAfterDrawingResetsTheDepthTheDrawingWrote) {
    // Flushes at once, so each triangle has written its depth before the next clear or triangle
    // follows.
    auto triangle = [](float z, uint32_t colour) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3));
        v[0] = Vertex16{0, 0, z, colour}, v[1] = Vertex16{32, 0, z, colour}, v[2] = Vertex16{0, 48, z, colour};
        Graphics::Flush();
    };
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    Call("gpu_set_ztestenable", {RValue(true)});
    Call("gpu_set_zwriteenable", {RValue(true)});
    Call("gpu_set_zfunc", {Num(4)});  // less or equal
    triangle(100, kGreen);
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    Graphics::Clear(kBlack, 1.0f, 0, 7);  // nothing drawn since: the same depth
    triangle(200, kRed);  // behind where the green was: seen, as nothing is in front now
    Call("gpu_set_ztestenable", {RValue(false)});
    Call("gpu_set_zwriteenable", {RValue(false)});
    // Had the depth of 100 survived the clears, the red triangle at 200 would have failed the test
    // and left the black of the clear.
    EXPECT_TRUE(Near(ScreenPixel(4, 4), kRed));
}

}  // namespace
