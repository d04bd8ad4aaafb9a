// The shader builtins as scripts call them: requests nested and reset,
// uniforms of every kind set by name with their arrays, the errors of bad
// handles and arguments, and textures bound to sampler stages, with the
// drawn pixels read back.
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/draw/shaders.h"
#include "runtime/draw/tests/draw_test_support.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/shader.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"

namespace {

// Every record that Source builds shares this vertex stage, so the three test shaders differ only
// in their pixel stage. The names v_Colour and v_Uv must match the inputs declared in kUniforms,
// or shader 0 no longer links and SetUp fails.
const char kVertex[] =
    "#version 330 core\n"
    "in vec3 in_Position; in vec4 in_Colour; in vec2 in_TextureCoord;\n"
    "uniform mat4 kx_Matrices[5];\n"
    "out vec4 v_Colour; out vec2 v_Uv;\n"
    "void main() {\n"
    "    gl_Position = kx_Matrices[4] * vec4(in_Position, 1.0);\n"
    "    v_Colour = in_Colour; v_Uv = in_TextureCoord;\n"
    "}\n";

// u_mode picks what is drawn, so every uniform stays in use: the colour
// tinted, the stage-1 texture, the float array, or the integer array.
const char kUniforms[] =
    "#version 330 core\n"
    "in vec4 v_Colour; in vec2 v_Uv; out vec4 out_Colour;\n"
    "uniform vec4 u_tint; uniform int u_mode; uniform float u_weights[3]; uniform ivec2 u_pick[2];\n"
    "uniform mat4 u_matrix; uniform mat4 u_matrices[2]; uniform sampler2D u_overlay;\n"
    "void main() {\n"
    "    out_Colour = v_Colour * u_tint;\n"
    "    if (u_mode == 1) out_Colour = texture(u_overlay, v_Uv);\n"
    "    if (u_mode == 2) out_Colour = vec4(u_weights[0], u_weights[1], u_weights[2], 1.0);\n"
    "    if (u_mode == 3) out_Colour = vec4(vec2(u_pick[0]), vec2(u_pick[1])) / 255.0;\n"
    "    if (u_mode == 4) out_Colour = u_matrix[3] + u_matrices[1][0];\n"
    "}\n";

// It reads no uniform and no vertex colour, so whatever it draws is blue. That sets its pixels
// apart from those of shader 0, which follow the draw colour and u_tint.
const char kBluePixel[] =
    "#version 330 core\n"
    "out vec4 out_Colour;\n"
    "void main() { out_Colour = vec4(0.0, 0.0, 1.0, 1.0); }\n";

// The compile test looks for the name not_declared in the error text, so the two have to change
// together.
const char kBroken[] =
    "#version 330 core\n"
    "out vec4 out_Colour;\n"
    "void main() { out_Colour = not_declared; }\n";

ShaderRecordSource Source(const char* name, const char* pixel) {
    ShaderRecordSource s;
    s.name = name;
    s.type = 1;
    s.vertex = kVertex;
    s.pixel = pixel;
    return s;
}

RValue Text(const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    return value;
}

// Reals({}) passes a count of 0, which is how the bad argument cases get an empty array.
RValue Reals(std::initializer_list<double> numbers) {
    RValue array;
    GfxResult_Reals(array, std::data(numbers), int32_t(numbers.size()));
    return array;
}

// The kind sits in the bits from 24 up and the index below them: kind 10, index 1 gives
// 0x0A000001. An index of 2^24 or more would spill into the kind.
RValue AssetRef(uint32_t kind, uint32_t index) {
    RValue value;
    value.InitAssetRef(kind << 24 | index);
    return value;
}

// The fixture loads three shaders for each test and reads uniform values back from the runtime's
// own store, so a test can check a value without drawing. The tests name the shaders by literal
// index: 0 has the uniforms, 1 draws blue, 2 does not compile.
class ShaderBuiltinsTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this check the
        // shaders would be loaded on top of a failed set-up.
        if (HasFatalFailure()) return;
        Shader_Install();
        // Reports the text alone and drops the other two arguments, since the compile test
        // compares the raised message with the stored errorText for equality.
        g_GraphicsServices.shaderError = [](const char*, int32_t, const char* text) { Error_ReportText(text); };
        // The order here decides the indices 0, 1 and 2 used throughout the tests. A new shader
        // belongs at the end, and then handle 3 in the bad handle cases is no longer out of range.
        std::vector<ShaderRecordSource> sources = {Source("sh_uniforms", kUniforms), Source("sh_blue", kBluePixel),
                                                   Source("sh_broken", kBroken)};
        // Loading succeeds although sh_broken cannot compile: the failure is kept in that shader's
        // hasError and errorText. Only the first two shaders are therefore required to be without
        // errors.
        ASSERT_TRUE(SHDR_Load(sources));
        ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;
        ASSERT_FALSE(Shader_Get(1)->hasError) << Shader_Get(1)->errorText;
    }
    void TearDown() override {
        Shader_FreeAll();
        // g_GraphicsServices is global and outlives the test, so the hook goes back to the value a
        // fresh GraphicsServices has. Otherwise later tests in the same process would still run
        // with this one.
        g_GraphicsServices.shaderError = GraphicsServices{}.shaderError;
        Buffer_FreeAll();
        DrawTest::TearDown();
    }

    // Looks the name up in shader 0 whichever shader is current. An unknown name gives -1.
    double Uniform(const char* name) {
        return double(Call("shader_get_uniform", {RValue(0.0), Text(name)}));
    }
    // The bytes the uniform holds now in shader 0.
    std::vector<uint8_t> Bytes(const char* name) {
        int32_t size = 0;
        // The store is addressed by the shader's nativeIndex, not by its script index. A null
        // answer becomes an empty vector, so a missing uniform shows as a failed comparison and
        // not as a crash.
        const uint8_t* bytes = NativeShader_UniformBytes(Shader_Get(0)->nativeIndex, int32_t(Uniform(name)), &size);
        return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
    }
    // Returns the whole uniform, array elements included: u_matrices gives 2 * 16 = 32 floats. The
    // bytes are copied because a byte vector may not be read through a float pointer.
    std::vector<float> Floats(const char* name) {
        std::vector<uint8_t> bytes = Bytes(name);
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    std::vector<int32_t> Ints(const char* name) {
        std::vector<uint8_t> bytes = Bytes(name);
        std::vector<int32_t> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    // The tests read pixels from the middle of the rectangle, so it has to be drawn filled.
    void Rectangle(double x1, double y1, double x2, double y2) {
        Call("draw_rectangle", Args({x1, y1, x2, y2, 0}));
    }
    // The handle comes from shader 0 but the write goes to the bound shader, so shader 0 must be
    // set first. Mode 0 matches none of the branches in kUniforms and leaves the tinted colour.
    void SetMode(double mode) { Call("shader_set_uniform_i", {RValue(Uniform("u_mode")), RValue(mode)}); }
    // Gives the text of the error the builtin raised, or an empty string when it raised none.
    std::string Raised(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)); }
};

TEST_F(ShaderBuiltinsTest, NestedRequestsDrawWithTheLastAndResetRestoresPlainDrawing) {
    EXPECT_EQ(double(Call("shader_current")), -1);
    Call("draw_set_colour", Args({double(0x0000FF)}));
    Call("shader_set", Args({0}));
    Call("shader_set_uniform_f", {RValue(Uniform("u_tint")), RValue(0.0), RValue(1.0), RValue(0.0), RValue(1.0)});
    SetMode(0);
    Call("draw_set_colour", Args({double(0xFFFFFF)}));
    Rectangle(0, 0, 15, 47);  // white tinted green
    Call("shader_set", {AssetRef(10, 1)});  // a shader reference is its index
    EXPECT_EQ(double(Call("shader_current")), 1);
    Rectangle(16, 0, 31, 47);  // blue
    Call("shader_set", Args({1}));  // the requested one again: nothing changes
    // One reset ends all the requests made so far (0, then 1 twice): the current shader becomes -1
    // and does not fall back to 0.
    Call("shader_reset", Args({}));
    EXPECT_EQ(double(Call("shader_current")), -1);
    // Script colours keep red in the lowest byte, so 0x0000FF is red.
    Call("draw_set_colour", Args({double(0x0000FF)}));
    Rectangle(32, 0, 47, 47);  // red, plain
    Call("shader_set", Args({0}));
    Call("shader_set", Args({-1}));  // as shader_reset
    EXPECT_EQ(double(Call("shader_current")), -1);
    Rectangle(48, 0, 63, 47);
    // The flush comes after all the changes of shader and colour, so the pixels also show that
    // each rectangle kept the state it was drawn under.
    Graphics::Flush();
    EXPECT_TRUE(RgbNear(8, 24, kGreen));
    EXPECT_TRUE(RgbNear(24, 24, kBlue));
    EXPECT_TRUE(RgbNear(40, 24, kRed));
    EXPECT_TRUE(RgbNear(56, 24, kRed));

    // The values a shader was given stay with it across other requests.
    Call("shader_set", Args({0}));
    // White is needed again: the red set above, multiplied by the green tint, would come out
    // black.
    Call("draw_set_colour", Args({double(0xFFFFFF)}));
    Rectangle(0, 0, 15, 47);
    Call("shader_reset", Args({}));
    Graphics::Flush();
    EXPECT_TRUE(RgbNear(8, 24, kGreen));
}

TEST_F(ShaderBuiltinsTest, BadShaderHandlesRaiseAndChangeNothing) {
    Call("shader_set", Args({1}));
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* message;
    };
    // With three shaders loaded, 3 is the first index past the end. The shader_set case uses -2
    // because -1 is a valid reset there, while the lookups by name and shader_get_name reject -1
    // as well.
    const Case kCases[] = {
        {"shader_set", Args({3}), "Illegal shader handle"},
        {"shader_set", Args({-2}), "Illegal shader handle"},
        {"shader_get_uniform", {RValue(7.0), Text("u_tint")}, "Illegal shader handle"},
        {"shader_get_sampler_index", {RValue(-1.0), Text("u_overlay")}, "Illegal shader handle"},
        {"shader_is_compiled", Args({99}), "Illegal shader handle"},
        {"shader_get_name", Args({5}), "Illegal shader index 5"},
        {"shader_get_name", Args({-1}), "Illegal shader index -1"},
    };
    for (const Case& c : kCases) EXPECT_EQ(Raised(c.builtin, c.args), c.message) << c.builtin;
    // A reference to another kind of asset is no shader.
    EXPECT_NE(Raised("shader_set", {AssetRef(1, 0)}), "");
    // Shader 1 was set before the bad calls, so finding it still current shows that none of the
    // failed requests took effect.
    EXPECT_EQ(double(Call("shader_current")), 1);

    // A shader that failed to compile still has its name.
    EXPECT_STREQ(Call("shader_get_name", Args({2})).CStrOrEmpty(), "sh_broken");
    EXPECT_EQ(double(Call("shader_get_sampler_index", {RValue(0.0), Text("u_overlay")})), 1);
    // A name the shader does not have is no error, unlike a bad shader handle: the answer is -1.
    EXPECT_EQ(double(Call("shader_get_sampler_index", {RValue(0.0), Text("u_none")})), -1);
    EXPECT_EQ(double(Call("shader_get_uniform", {RValue(0.0), Text("u_none")})), -1);
    EXPECT_EQ(double(Call("shaders_are_supported")), 1);
}

TEST_F(ShaderBuiltinsTest, AShaderThatFailedToCompileAnswersZeroAndRaisesItsTextWhenSet) {
    EXPECT_EQ(double(Call("shader_is_compiled", Args({0}))), 1);
    EXPECT_EQ(double(Call("shader_is_compiled", Args({2}))), 0);
    std::string raised = Raised("shader_set", Args({2}));
    // The wording of a compile error depends on the graphics driver, so only the undeclared name
    // is looked for. The full text is checked against what the shader stored.
    EXPECT_NE(raised.find("not_declared"), std::string::npos) << raised;
    EXPECT_EQ(raised, Shader_Get(2)->errorText);
    // Requested, so it is what the shader after a reset replaces.
    EXPECT_EQ(double(Call("shader_current")), 2);
    Call("shader_reset", Args({}));
    EXPECT_EQ(double(Call("shader_current")), -1);
}

TEST_F(ShaderBuiltinsTest, UniformsOfEachKindAndTheirArraysReachTheShader) {
    Call("shader_set", Args({0}));

    // Up to four reals; one, two and more than four.
    double tint = Uniform("u_tint");
    Call("shader_set_uniform_f", {RValue(tint), RValue(0.25), RValue(0.5), RValue(0.75), RValue(1.0)});
    Call("shader_set_uniform_f", {RValue(tint), RValue(1.0), RValue(2.0)});
    // The second call gave two reals, so only the first two components changed; 0.75 and 1 remain
    // from the call before.
    EXPECT_EQ(Floats("u_tint"), (std::vector<float>{1, 2, 0.75f, 1}));
    Call("shader_set_uniform_f", {RValue(tint), RValue(5.0), RValue(6.0), RValue(7.0), RValue(8.0), RValue(9.0)});
    // u_tint has four components, so the fifth real, 9, is dropped without an error.
    EXPECT_EQ(Floats("u_tint"), (std::vector<float>{5, 6, 7, 8}));

    // Integers truncate toward zero, NaN and huge values included.
    Call("shader_set_uniform_i", {RValue(Uniform("u_mode")), RValue(-2.7)});
    EXPECT_EQ(Ints("u_mode"), std::vector<int32_t>{-2});
    Call("shader_set_uniform_i_array", {RValue(Uniform("u_pick")), Reals({1.9, -1.9, 1e300, 0.0 / 0.0})});
    // Four numbers fill the two ivec2 elements in order. 1e300 and NaN both have to give
    // INT32_MIN, which a plain C++ cast does not promise, as converting either is undefined.
    EXPECT_EQ(Ints("u_pick"), (std::vector<int32_t>{1, -1, INT32_MIN, INT32_MIN}));

    Call("shader_set_uniform_f_array", {RValue(Uniform("u_weights")), Reals({0.5, 0.25, 0.125})});
    EXPECT_EQ(Floats("u_weights"), (std::vector<float>{0.5f, 0.25f, 0.125f}));

    // The current world matrix, as the runtime stores it.
    Matrix world, identity;
    Matrix_Identity(identity);
    world = identity;
    // Three different values off the diagonal make the order of the elements visible: a transposed
    // copy would have them at 3, 7 and 11.
    world.m[12] = 3;
    world.m[13] = 4;
    world.m[14] = 5;
    Graphics::SetMatrix(MATRIX_WORLD, world);
    Call("shader_set_uniform_matrix", {RValue(Uniform("u_matrix"))});
    EXPECT_EQ(Floats("u_matrix"), std::vector<float>(world.m, world.m + 16));
    // Back to identity, so that the translation does not carry over to the rectangles drawn below.
    Graphics::SetMatrix(MATRIX_WORLD, identity);

    // Twenty reals are one whole matrix; the second stays as it was.
    RValue twenty;
    std::vector<double> numbers(20);
    for (int i = 0; i < 20; ++i) numbers[size_t(i)] = i + 1;
    GfxResult_Reals(twenty, numbers.data(), 20);
    Call("shader_set_uniform_matrix_array", {RValue(Uniform("u_matrices")), twenty});
    std::vector<float> matrices = Floats("u_matrices");
    // Fatal, because the loops below index up to 31.
    ASSERT_EQ(matrices.size(), 32u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrices[size_t(i)], i + 1);
    // Nothing has written the second matrix, so it still holds the zeros it started with. The four
    // reals left over after the first sixteen must not land in it.
    for (int i = 16; i < 32; ++i) EXPECT_EQ(matrices[size_t(i)], 0);

    // Reals read from a buffer's floats.
    int buffer = Buffer_Create(16, BUFFER_TYPE_FIXED, 1);
    const float stored[4] = {0.0f, 0.75f, 0.5f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        RValue value(double(stored[i]));
        Buffer_Get(buffer)->Poke(4 * i, BUFFER_DT_F32, &value);
    }
    // The offset is in bytes and the count in floats: offset 4, count 3 reads bytes 4 to 15, which
    // are stored[1] to stored[3]. Had the offset been ignored, the first weight would be 0.
    Call("shader_set_uniform_f_buffer", {RValue(Uniform("u_weights")), RValue(double(buffer)), RValue(4.0), RValue(3.0)});
    EXPECT_EQ(Floats("u_weights"), (std::vector<float>{0.75f, 0.5f, 0.25f}));

    // What the draws show: the float array, then the integer array.
    SetMode(2);
    Rectangle(0, 0, 31, 47);
    // Replaces the INT32_MIN values from above. Mode 3 divides by 255, so the pairs (255, 0) and
    // (255, 255) become the colour (1, 0, 1, 1).
    Call("shader_set_uniform_i_array", {RValue(Uniform("u_pick")), Reals({255, 0, 255, 255})});
    SetMode(3);
    Rectangle(32, 0, 63, 47);
    Call("shader_reset", Args({}));
    Graphics::Flush();
    // The expected value has red in its lowest byte: 0.75 * 255 is about 0xBF, 0.5 gives 0x80 and
    // 0.25 gives 0x40. The tolerance of 2 allows for rounding, as 127.5 may go either way.
    EXPECT_TRUE(RgbNear(16, 24, 0xFF4080BFu, 2));  // red 0.75, green 0.5, blue 0.25
    EXPECT_TRUE(RgbNear(48, 24, 0xFFFF00FFu));     // red and blue from the pairs
}

TEST_F(ShaderBuiltinsTest, BadUniformArgumentsRaiseTheirMessages) {
    Call("shader_set", Args({0}));
    double weights = Uniform("u_weights");
    // Fifteen bytes hold three whole floats (12 bytes) and a remainder of 3. A count of 3 fits,
    // while a fourth float would end at byte 16.
    int small = Buffer_Create(15, BUFFER_TYPE_FIXED, 1);
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        std::string message;
    };
    // Each case breaks one rule. Fifteen reals are one short of a matrix, and four are one more
    // than u_weights holds. Offset 2147483644 with two floats ends at 2147483652, past the largest
    // int32_t, so a range check done in 32 bits would wrap and let it through.
    const std::vector<Case> kCases = {
        {"shader_set_uniform_f_array", {RValue(weights), RValue(1.0)}, "Illegal argument type"},
        {"shader_set_uniform_f_array", {RValue(weights), Reals({})}, "Illegal array count"},
        {"shader_set_uniform_i_array", {RValue(weights), Text("1, 2")}, "Illegal argument type"},
        {"shader_set_uniform_i_array", {RValue(weights), Reals({})}, "Illegal array count"},
        {"shader_set_uniform_matrix_array", {RValue(weights), RValue(1.0)}, "Illegal argument type"},
        {"shader_set_uniform_matrix_array",
         {RValue(weights), Reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})}, "Illegal array count"},
        {"shader_set_uniform_f_buffer", Args({weights, 40, 0, 1}), "Illegal Buffer Index 40"},
        {"shader_set_uniform_f_buffer", Args({weights, double(small), -1, 1}), "Illegal Buffer Offset -1"},
        {"shader_set_uniform_f_buffer", Args({weights, double(small), 0, 4}),
         "Illegal Buffer Count 4. Trying to read outside of the buffer."},
        {"shader_set_uniform_f_buffer", Args({weights, double(small), 0, 0}),
         "Illegal Buffer Count 0. Trying to read outside of the buffer."},
        {"shader_set_uniform_f_buffer", Args({weights, double(small), 2147483644, 2}),
         "Illegal Buffer Count 2. Trying to read outside of the buffer."},
        {"shader_set_uniform_f_array", {RValue(weights), Reals({1, 2, 3, 4})},
         "shader_set_uniform_f_array: Array too large for shader"},
    };
    for (const Case& c : kCases) EXPECT_EQ(Raised(c.builtin, c.args), c.message) << c.builtin;
    // The buffer's three whole floats are read.
    EXPECT_EQ(Raised("shader_set_uniform_f_buffer", Args({weights, double(small), 0, 3})), "");
}

TEST_F(ShaderBuiltinsTest, AWrongUniformHandleWritesNothing) {
    Call("shader_set", Args({0}));
    double tint = Uniform("u_tint");
    Call("shader_set_uniform_f", {RValue(tint), RValue(0.0), RValue(1.0), RValue(0.0), RValue(1.0)});
    SetMode(0);
    // The bad calls below all carry other values, so any write that reached u_tint would differ
    // from this copy.
    const std::vector<float> before = Floats("u_tint");
    // -1 is what shader_get_uniform answers for an unknown name, so scripts can pass it on
    // unchecked. 1000 is past the shader's uniforms, 2147483648 is one more than an int32_t holds,
    // and NaN converts to no integer. All are ignored silently.
    for (double handle : {-1.0, 1000.0, 2147483648.0, 0.0 / 0.0}) {
        EXPECT_EQ(Raised("shader_set_uniform_f", {RValue(handle), RValue(1.0), RValue(0.0), RValue(0.0), RValue(1.0)}), "");
        EXPECT_EQ(Raised("shader_set_uniform_f_array", {RValue(handle), Reals({1, 0, 0, 1})}), "");
        EXPECT_EQ(Raised("shader_set_uniform_i", {RValue(handle), RValue(1.0)}), "");
        EXPECT_EQ(Raised("shader_set_uniform_matrix", {RValue(handle)}), "");
    }
    // With no shader bound a good handle has nothing to write into.
    Call("shader_reset", Args({}));
    Call("shader_set_uniform_f", {RValue(tint), RValue(1.0), RValue(0.0), RValue(0.0), RValue(1.0)});
    // Floats reads shader 0 by its index, so the value can be checked while no shader is bound.
    EXPECT_EQ(Floats("u_tint"), before);
    // The shader bound again draws with the values it kept.
    Call("shader_set", Args({0}));
    Call("draw_set_colour", Args({double(0xFFFFFF)}));
    Rectangle(0, 0, 63, 47);
    Call("shader_reset", Args({}));
    Graphics::Flush();
    EXPECT_TRUE(RgbNear(32, 24, kGreen));
}

TEST_F(ShaderBuiltinsTest, ATextureSetOnAStageIsWhatTheShaderSamples) {
    double surface = double(Call("surface_create", Args({8, 8})));
    Call("surface_set_target", Args({surface}));
    // The surface is filled before shader 0 is set, so the clear runs under plain drawing. Green
    // then stands for the surface's texture in the pixels below.
    Call("draw_clear", Args({double(0x00FF00)}));
    Call("surface_reset_target");
    RValue texture = Call("surface_get_texture", Args({surface}));

    double stage = double(Call("shader_get_sampler_index", {RValue(0.0), Text("u_overlay")}));
    ASSERT_EQ(stage, 1);
    Call("shader_set", Args({0}));
    // Mode 1 outputs the texture sample alone, so neither the draw colour nor u_tint affects the
    // result.
    SetMode(1);
    Call("texture_set_stage", {RValue(stage), texture});
    Rectangle(0, 0, 20, 47);
    // A number that names no texture unbinds the stage: the blank white texture.
    Call("texture_set_stage", {RValue(stage), RValue(99999.0)});
    Rectangle(22, 0, 41, 47);
    Call("texture_set_stage", {RValue(stage), texture});
    // The stage of a sampler the shader has not got, and stages beyond the
    // eight, are ignored.
    for (double bad : {-1.0, 8.0, 1e10})
        EXPECT_EQ(Raised("texture_set_stage", {RValue(bad), RValue(99999.0)}), "") << bad;
    // The surface's texture was bound again before the bad stages were tried with a number that
    // names no texture. Had one of those calls reached stage 1, this rectangle would be white.
    Rectangle(43, 0, 63, 47);
    Call("shader_reset", Args({}));
    Graphics::Flush();
    EXPECT_TRUE(RgbNear(10, 24, kGreen));
    EXPECT_TRUE(RgbNear(32, 24, kWhite));
    EXPECT_TRUE(RgbNear(53, 24, kGreen));

    // A texel is one over the size of the 8 by 8 surface.
    EXPECT_EQ(double(Call("texture_get_texel_width", {texture})), 1.0 / 8);
    EXPECT_EQ(double(Call("texture_get_texel_height", {texture})), 1.0 / 8);
    // Where no texture is named the answer is 1, also for 1e12, which does not fit an int32_t.
    for (double none : {-1.0, 99999.0, 1e12}) {
        EXPECT_EQ(double(Call("texture_get_texel_width", Args({none}))), 1) << none;
        EXPECT_EQ(double(Call("texture_get_texel_height", Args({none}))), 1) << none;
    }
    // Freed only after the flush and the pixel checks, as the rectangles sample its texture.
    Call("surface_free", Args({surface}));
}

TEST_F(ShaderBuiltinsTest, TheCompiledCodeEntriesDoWhatTheBuiltinsDo) {
    Fast_ShaderSet(0);
    EXPECT_EQ(double(Call("shader_current")), 0);
    // Laid out like the script arguments, with the uniform handle first and the reals after it.
    // The count of 5 passed below includes the handle.
    double values[5] = {Uniform("u_tint"), 0, 0, 1, 1};
    Fast_ShaderSetUniformF(5, values);
    EXPECT_EQ(Floats("u_tint"), (std::vector<float>{0, 0, 1, 1}));
    // Called directly, the entry lets the error out as a C++ exception; the other tests get it as
    // text through CallBuiltin.
    EXPECT_THROW(Fast_ShaderSet(9), RaisedError);
    Fast_ShaderSet(-1);
    EXPECT_EQ(double(Call("shader_current")), -1);
}

}  // namespace
