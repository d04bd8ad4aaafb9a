// The game's shaders: records read through the packer's layout, GLSL pairs
// compiled into native shaders, uniforms found and set by name, their effect
// on drawn pixels, failures kept with their text, and input layouts.
#include <cstring>

#include "platform/gpu.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/lights.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/tests/builtin_calls.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/vertex_format.h"
#include "tools/packgame/chunk_writers.h"

namespace {

// Both inputs are used, so a vertex format must supply position and colour; the input layout test
// relies on this. Only matrix 4 is applied to the position.
const char kVertex[] =
    "#version 330 core\n"
    "in vec3 in_Position; in vec4 in_Colour;\n"
    "uniform mat4 kx_Matrices[5];\n"
    "out vec4 v_Colour;\n"
    "void main() { gl_Position = kx_Matrices[4] * vec4(in_Position, 1.0); v_Colour = in_Colour; }\n";

// The drawn colour times a tint; _u_offset is found as u_offset too. The
// samplers count only while u_count is not 0, which no drawing test sets.
const char kTintPixel[] =
    "#version 330 core\n"
    "in vec4 v_Colour; out vec4 out_Colour;\n"
    "uniform vec4 u_tint; uniform vec4 _u_offset; uniform vec2 u_pairs[4]; uniform int u_count;\n"
    "uniform sampler2D sampler__u_mask; uniform sampler2D kx_BaseTexture;\n"
    "void main() {\n"
    "    vec4 keep = texture(sampler__u_mask, u_pairs[0]) * texture(kx_BaseTexture, u_pairs[1] + u_pairs[3]);\n"
    "    out_Colour = v_Colour * u_tint + _u_offset + keep * float(u_count);\n"
    "}\n";

// The undeclared name makes compilation fail, and the failure test looks for that same name in the
// error text.
const char kBrokenPixel[] =
    "#version 330 core\n"
    "out vec4 out_Colour;\n"
    "void main() { out_Colour = no_such_thing; }\n";

// Fills in what every record needs and leaves the rest at its defaults. The record keeps the
// pointers it is given, so the strings must outlive it. Null sources are allowed and are how the
// failure test makes records without a program.
ShaderRecordSource Source(const char* name, const char* vertex, const char* pixel) {
    ShaderRecordSource s;
    s.name = name;
    s.type = 1;
    s.vertex = vertex;
    s.pixel = pixel;
    return s;
}

// Filled by the error callback in the failure test. A stage of -1 means that nothing has been
// reported since SetUp.
struct ReportedError {
    std::string name, text;
    int32_t stage = -1;
};
ReportedError g_reported;

// Raised errors become C++ exceptions here, which is what lets a test expect a RaisedError.
// Lights, the error service and the raise handler are global, so SetUp or TearDown puts each back.
// The shaders are freed while the base fixture is still up.
class ShaderTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        RaiseErrorsAsExceptions();
        Shader_Install();
        Light_Reset();
        g_reported = {};
    }
    void TearDown() override {
        g_GraphicsServices.shaderError = GraphicsServices{}.shaderError;
        Shader_FreeAll();
        Error_SetRaiseHandler(nullptr);
        GfxTest::TearDown();
    }

    void Load(std::vector<ShaderRecordSource> records) { ASSERT_TRUE(SHDR_Load(records)); }

    // Shader_Set_Current only chooses the shader; Shader_Apply_Current puts it into effect and is
    // the call that raises a broken shader's error. Uniform writes are refused while nothing is
    // current, so tests call this before they set values.
    Shader* MakeCurrent(int32_t index) {
        Shader_Set_Current(Shader_Get(index));
        Shader_Apply_Current();
        return Shader_Get(index);
    }

    // The handle is looked up in the given shader, but the write goes to the current one, so the
    // two must be the same.
    void SetTint(Shader* shader, double r, double g, double b, double a) {
        double values[4] = {r, g, b, a};
        EXPECT_TRUE(Shader_Set_Uniform_F(Shader_Get_Uniform(shader, "u_tint"), 4, values));
    }
};

TEST_F(ShaderTest, PackedRecordsReadBackWithTheirIndicesSourcesAndAttributes) {
    std::vector<ShaderRecordSource> written = {Source("sh_a", kVertex, kTintPixel), Source("sh_gone", "", ""),
                                               Source("sh_b", kVertex, kBrokenPixel)};
    // The middle record is marked absent. It keeps its place in the packed list, which still reads
    // back as three entries, but gets no shader index, so sh_b moves from place 2 to index 1.
    written[1].present = false;
    written[0].attributes = {"in_Position", "in_Colour"};
    written[2].extended = true;
    written[2].version = 2;
    written[2].more[1] = 7;
    FormWriter writer;
    Pack_SHDR(writer, written);
    std::vector<uint8_t> image = writer.Finish();
    // FORM, then the chunks; SHDR is the first.
    uint32_t at = 8;
    // A chunk is a 4-byte tag, a 4-byte length and its data, so each step moves on by 8 plus the
    // length. The check after the loop catches a walk that ran off the end without finding the
    // tag.
    while (at + 8 <= image.size() && Image_ReadU32(image.data() + at) != ChunkTag("SHDR"))
        at += 8 + Image_ReadU32(image.data() + at + 4);
    ASSERT_LT(at + 8, image.size());
    // The reader gets the whole image as well as the chunk's own start and length, with the start
    // just past the 8-byte chunk head.
    ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), ChunkTag("SHDR"));
    std::vector<ShaderRecordSource> read;
    SHDR_Layout(in, read);
    ASSERT_TRUE(in.Ok()) << in.Error();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_FALSE(read[1].present);
    EXPECT_STREQ(read[0].vertex, kVertex);
    ASSERT_EQ(read[0].attributes.size(), 2u);
    EXPECT_STREQ(read[0].attributes[1], "in_Colour");
    EXPECT_TRUE(read[2].extended);
    EXPECT_EQ(read[2].type, 1u);
    EXPECT_EQ(read[2].more[1], 7u);

    // The record at offset 0 takes no index.
    Load(read);
    // The pixel source of sh_b does not compile, yet the record is counted: a failed shader keeps
    // its index, so later ones do not shift.
    ASSERT_EQ(Shader_Count(), 2);
    EXPECT_EQ(Shader_Find("sh_b"), 1);
    EXPECT_STREQ(Shader_Get_Name(0), "sh_a");
    EXPECT_STREQ(Shader_Get_Name(2), "<undefined>");
}

TEST_F(ShaderTest, ACompiledShaderChangesWhatAQuadDrawsByItsUniforms) {
    Load({Source("sh_tint", kVertex, kTintPixel)});
    Shader* shader = Shader_Get(0);
    ASSERT_FALSE(shader->hasError) << shader->errorText;
    EXPECT_EQ(shader->builtinUniforms[SHADER_UNIFORM_MATRICES], Shader_Get_Uniform(shader, "kx_Matrices"));
    // The base texture gets stage 0 although the source declares it after the mask sampler.
    EXPECT_EQ(shader->baseTextureStage, 0);

    Graphics::Clear(kBlack, 1.0f, 0, 7);
    MakeCurrent(0);
    SetTint(shader, 0, 1, 0, 1);
    // White times the tint (0, 1, 0, 1) gives pure green, so the pixel shows the uniform's value
    // directly.
    FillRect(0, 0, 32, 48, kWhite);
    Graphics::Flush();
    // A value set later reaches the next draw, not the one already made.
    SetTint(shader, 0, 0, 1, 1);
    FillRect(32, 0, 64, 48, kWhite);
    Graphics::Flush();
    // A null shader goes back to the default one. The red corner proves it: with the blue tint
    // still in force, red would come out black.
    Shader_Set_Current(nullptr);
    Shader_Apply_Current();
    FillRect(0, 40, 8, 48, kRed);
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(10, 10), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(50, 10), kBlue));
    EXPECT_TRUE(Near(ScreenPixel(4, 44), kRed));
}

TEST_F(ShaderTest, UniformsAndSamplersAreFoundUnderTheirScriptNames) {
    Load({Source("sh_tint", kVertex, kTintPixel)});
    Shader* shader = Shader_Get(0);
    int32_t offset = Shader_Get_Uniform(shader, "u_offset");
    EXPECT_GE(offset, 0);
    // Both spellings must give the same handle, not merely two valid ones.
    EXPECT_EQ(Shader_Get_Uniform(shader, "_u_offset"), offset);
    EXPECT_EQ(Shader_Get_Uniform(shader, "u_nothing"), -1);
    EXPECT_EQ(Shader_Get_Uniform(nullptr, "u_tint"), -1);
    // The script name leaves out the sampler__ prefix that the GLSL name carries.
    EXPECT_EQ(Shader_Get_Sampler_Index(shader, "u_mask"), 1);
    EXPECT_EQ(Shader_Get_Sampler_Index(shader, "kx_BaseTexture"), 0);

    // Nothing is current: every write is refused.
    double values[4] = {1, 2, 3, 4};
    EXPECT_FALSE(Shader_Set_Uniform_F(offset, 4, values));

    MakeCurrent(0);
    int32_t size = 0;
    // Copies out the floats stored for a uniform. The size comes back in bytes, hence the division
    // by 4, and it is the uniform's full size, however few values were last written.
    auto floats = [&](int32_t handle) {
        const float* f = reinterpret_cast<const float*>(NativeShader_UniformBytes(shader->nativeIndex, handle, &size));
        return std::vector<float>(f, f + size / 4);
    };
    EXPECT_FALSE(Shader_Set_Uniform_F(-1, 4, values));
    EXPECT_FALSE(Shader_Set_Uniform_F(1000, 4, values));
    ASSERT_TRUE(Shader_Set_Uniform_F(offset, 4, values));
    // Three components leave the fourth as it was.
    double three[4] = {9, 8, 7, 0};
    // The fourth slot of the array holds 0, so finding 4 there afterwards shows that only three
    // values were read from it.
    ASSERT_TRUE(Shader_Set_Uniform_F(offset, 3, three));
    EXPECT_EQ(floats(offset), (std::vector<float>{9, 8, 7, 4}));

    // A vec2[4] takes 8 floats; 9 are too many for it.
    int32_t pairs = Shader_Get_Uniform(shader, "u_pairs");
    float eight[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(Shader_Set_Uniform_F_Array(pairs, 8, eight));
    EXPECT_EQ(floats(pairs), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    try {
        Shader_Set_Uniform_F_Array(pairs, 9, eight);
        // Reached only if the oversized write returns normally, so a missing error fails the test.
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_STREQ(e.what(), "shader_set_uniform_f_array: Array too large for shader");
    }
    // Less than one element is refused with the runner's line.
    EXPECT_FALSE(Shader_Set_Uniform_F_Array(pairs, 1, eight));
    EXPECT_TRUE(GfxLogged("Trying to set too little data for shader uniform u_pairs...\n"));

    // Integers are truncated toward zero.
    int32_t count = Shader_Get_Uniform(shader, "u_count");
    double real[4] = {-2.7, 0, 0, 0};
    // -2.7 must become -2; rounding down would give -3.
    ASSERT_TRUE(Shader_Set_Uniform_I(count, 1, real));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(NativeShader_UniformBytes(shader->nativeIndex, count, &size)), -2);
}

TEST_F(ShaderTest, AFailingShaderIsKeptWithItsErrorAndRaisesItWhenMadeCurrent) {
    // A null vertex source with text in the pixel slot carries a failure message instead of a
    // program, and that text becomes the shader's error.
    ShaderRecordSource reported = Source("sh_packer", nullptr, "the packer's reason");
    Load({Source("sh_broken", kVertex, kBrokenPixel), reported, Source("sh_empty", nullptr, nullptr),
          Source("sh_ok", kVertex, kTintPixel)});
    ASSERT_EQ(Shader_Count(), 4);
    struct Case {
        int32_t index;
        ShaderStage stage;
        const char* textHas;
    } cases[] = {
        {0, ShaderStage::Pixel, "no_such_thing"},
        {1, ShaderStage::Pixel, "the packer's reason"},
        {2, ShaderStage::Vertex, "Invalid shader"},
    };
    g_GraphicsServices.shaderError = [](const char* name, int32_t stage, const char* text) {
        // The report is stored first because Error_ReportText leaves by an exception, and anything
        // after it would not run.
        g_reported = {name, text, stage};
        Error_ReportText(text);
    };
    for (const Case& c : cases) {
        Shader* shader = Shader_Get(c.index);
        EXPECT_TRUE(shader->hasError) << c.index;
        // No native shader exists behind a failed one, so its uniform lookups give -1.
        EXPECT_EQ(shader->nativeIndex, -1);
        EXPECT_EQ(shader->errorStage, c.stage) << c.index;
        EXPECT_NE(shader->errorText.find(c.textHas), std::string::npos) << shader->errorText;
        EXPECT_EQ(Shader_Get_Uniform(shader, "u_tint"), -1);
        // Choosing a broken shader succeeds; the error comes only when it is applied.
        Shader_Set_Current(shader);
        EXPECT_THROW(Shader_Apply_Current(), RaisedError) << c.index;
        EXPECT_EQ(g_reported.name, shader->name);
        EXPECT_EQ(g_reported.stage, int32_t(c.stage));
        EXPECT_EQ(g_reported.text, shader->errorText);
        // Nothing draws with it: the default shader still does.
        EXPECT_FALSE(Graphics_UserShaderCurrent());
    }
    EXPECT_TRUE(GfxLogged("Invalid shader (is it marked as incompatible type for this target?) \"sh_empty\":\n"));
    // The three failures before it must not keep a good shader from compiling.
    EXPECT_FALSE(Shader_Get(3)->hasError);
}

TEST_F(ShaderTest, AVertexFormatLackingAnInputGetsNoLayoutAndOneLine) {
    Load({Source("sh_tint", kVertex, kTintPixel)});
    Shader* shader = Shader_Get(0);
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_Add(VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
    int32_t positionsOnly = VertexFormat_End();
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_Add(VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
    VertexFormat_Add(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
    int32_t full = VertexFormat_End();

    int32_t count = 0;
    EXPECT_NE(NativeShader_GetInputLayout(shader->nativeIndex, full, &count), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_NE(NativeShader_GetInputLayout(shader->nativeIndex, 16, &count), nullptr);
    // Asking twice for the same impossible layout checks that the failure is remembered: both
    // calls give null, but only the first logs. Without that, a draw repeated every frame would
    // flood the log.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(NativeShader_GetInputLayout(shader->nativeIndex, positionsOnly, &count), nullptr);
    int lines = 0;
    for (const auto& line : GfxLogLines())
        lines += line == "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n";
    EXPECT_EQ(lines, 1);
    VertexFormat_Delete(uint32_t(positionsOnly));
    VertexFormat_Delete(uint32_t(full));
}

TEST_F(ShaderTest, HandlesAndValuesSurviveTheDeviceBeingMadeAgain) {
    Load({Source("sh_tint", kVertex, kTintPixel)});
    Shader* shader = MakeCurrent(0);
    int32_t tint = Shader_Get_Uniform(shader, "u_tint");
    SetTint(shader, 1, 0, 0, 1);
    ASSERT_TRUE(End_Frame(true));
    // The tint is set before the device is lost and not written again, and the shader is not made
    // current again either. A red quad afterwards therefore means that the value and the current
    // shader were both carried over, and the handle must still be the same number.
    Display_DeviceLost();
    ASSERT_TRUE(Display_DeviceReady());
    EXPECT_EQ(Shader_Get_Uniform(shader, "u_tint"), tint);
    ASSERT_TRUE(Start_Frame());
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    FillRect(0, 0, 64, 48, kWhite);
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(20, 20), kRed));
}

TEST_F(ShaderTest, TheLightsReachAShaderWhenItBecomesCurrent) {
    const char pixel[] =
        "#version 330 core\n"
        "in vec4 v_Colour; out vec4 out_Colour;\n"
        "uniform vec4 kx_AmbientColour; uniform vec4 kx_Lights_Colour[8]; uniform int kx_LightingEnabled;\n"
        "void main() { out_Colour = vec4(kx_AmbientColour.r, kx_Lights_Colour[2].g, float(kx_LightingEnabled), 1.0); }\n";
    Load({Source("sh_lights", kVertex, pixel)});
    Light_DefineAmbient(0x000000FF);
    // Defining a light does not enable it. The first quad gets red from the ambient colour (low
    // byte 0xFF), no green, and blue from the lighting flag, so it is magenta, 0xFFFF00FF.
    Light_DefinePoint(2, 0, 0, 0, 10, 0x00FF00);
    Light_SetLighting(true);
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    MakeCurrent(0);
    FillRect(0, 0, 32, 48, kWhite);
    Graphics::Flush();
    // An enabled light gives its colour; a disabled one gives none.
    Light_Enable(2, true);
    MakeCurrent(0);
    // Light values are handed over when a shader becomes current, so the test switches to no
    // shader and back to make that happen again. Green then joins red and blue, and the second
    // quad is white.
    Shader_Set_Current(nullptr);
    Shader_Apply_Current();
    Shader_Set_Current(Shader_Get(0));
    Shader_Apply_Current();
    FillRect(32, 0, 64, 48, kWhite);
    Graphics::Flush();
    Light_SetLighting(false);
    EXPECT_TRUE(Near(ScreenPixel(10, 10), 0xFFFF00FFu));
    EXPECT_TRUE(Near(ScreenPixel(50, 10), 0xFFFFFFFFu));
}

}  // namespace
