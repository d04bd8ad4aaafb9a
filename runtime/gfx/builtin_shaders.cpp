// The built-in shaders. Matrices are row-major for row vectors (p x M), so
// the blocks say row_major and positions multiply from the left. Uniform
// blocks are named by the slot they bind to (gpu.h): VS0 matrices,
// VS1 vertex material, VS2 lighting, PS0 pixel material.
#include "runtime/gfx/builtin_shaders.h"

namespace {

// GLSL wants #version ahead of all other code, so this literal leads every source string here.
#define GLSL_HEADER "#version 330 core\n"

// Under std140 the three matrices take 64 bytes each and the four scalars of VS1 pack into 16, so
// CPU-side data must match those offsets. FogOf uses view-space z: with fogstart 100 and
// rcpfogrange 0.01, a depth of 150 gives 0.5. The result isn't clamped here; Finish clamps it per
// pixel, after interpolation.
#define VS_BLOCKS                                                                      \
    "layout(std140, row_major) uniform VS0_Matrices {\n"                               \
    "    mat4 worldmat; mat4 worldviewmat; mat4 worldviewprojmat;\n"                   \
    "};\n"                                                                             \
    "layout(std140) uniform VS1_Material {\n"                                          \
    "    uint lightingenable; uint fogenable; float fogstart; float rcpfogrange;\n"   \
    "};\n"                                                                             \
    "float FogOf(vec4 p) {\n"                                                          \
    "    return fogenable != 0u ? ((p * worldviewmat).z - fogstart) * rcpfogrange : 0.0;\n" \
    "}\n"

// The instance name ps keeps this fogenable apart from the one in VS1_Material when both stages
// link. The fog colour is three floats because std140 would align a vec3 to 16 bytes, while these
// follow fogenable at offsets 4, 8 and 12. Finish discards alpha equal to alpharef too, and fog
// changes only rgb: red 1.0 with fog 0.25 towards 0.0 gives 0.75.
#define PS_BLOCK                                                                        \
    "layout(std140) uniform PS0_Material {\n"                                           \
    "    uint fogenable; float fogcol_r; float fogcol_g; float fogcol_b;\n"            \
    "    uint alphatestenable; float alpharef; vec2 pad;\n"                             \
    "} ps;\n"                                                                              \
    "out vec4 out_Colour;\n"                                                            \
    "void Finish(vec4 c, float fog) {\n"                                                \
    "    if (ps.alphatestenable != 0u && c.a <= ps.alpharef) discard;\n"                      \
    "    if (ps.fogenable != 0u) c.rgb += clamp(fog, 0.0, 1.0) * (vec3(ps.fogcol_r, ps.fogcol_g, ps.fogcol_b) - c.rgb);\n" \
    "    out_Colour = c;\n"                                                             \
    "}\n"

// Every vertex shader places the vertex and works out its fog the same way.
#define VS_MAIN_OPENING                         \
    "void main() {\n"                           \
    "    vec4 p = vec4(in_Position, 1.0);\n"    \
    "    gl_Position = p * worldviewprojmat;\n" \
    "    v_Fog = FogOf(p);\n"

// Textured and lit-off differ only in the normal they take and ignore.
#define TEXTURED_VS_MAIN                                    \
    "out vec4 v_Colour; out vec2 v_Tex; out float v_Fog;\n" \
    VS_MAIN_OPENING                                         \
    "    v_Colour = in_Colour;\n"                           \
    "    v_Tex = in_TexCoord;\n"                            \
    "}\n"

const char kUntexturedVS[] = GLSL_HEADER VS_BLOCKS
    "in vec3 in_Position; in vec4 in_Colour;\n"
    "out vec4 v_Colour; out float v_Fog;\n"
    VS_MAIN_OPENING
    "    v_Colour = in_Colour;\n"
    "}\n";

const char kUntexturedPS[] = GLSL_HEADER PS_BLOCK
    "in vec4 v_Colour; in float v_Fog;\n"
    "void main() { Finish(v_Colour, v_Fog); }\n";

const char kTexturedVS[] = GLSL_HEADER VS_BLOCKS
    "in vec3 in_Position; in vec4 in_Colour; in vec2 in_TexCoord;\n"
    TEXTURED_VS_MAIN;

// The alpha test sees the product of both alphas: a texel of 0.5 under a vertex alpha of 0.5 is
// tested as 0.25.
const char kTexturedPS[] = GLSL_HEADER PS_BLOCK
    "uniform sampler2D tex0;\n"
    "in vec4 v_Colour; in vec2 v_Tex; in float v_Fog;\n"
    "void main() { Finish(texture(tex0, v_Tex) * v_Colour, v_Fog); }\n";

// Declares the same four inputs as kLitVS, but the vertex colour passes through unlit.
const char kLitOffVS[] = GLSL_HEADER VS_BLOCKS
    "in vec3 in_Position; in vec3 in_Normal; in vec4 in_Colour; in vec2 in_TexCoord;\n"
    TEXTURED_VS_MAIN;

// A Light fills 32 bytes, range sitting in the last four of posdir's 16. posdir is a direction for
// m_dirlights and a world position for m_pointlights. All eight of each are summed with no
// per-light switch, so an idle slot needs a black diffusecol, or a range of 0 for a point light.
// Range is a hard cut without falloff, and the r > 0.0 test avoids dividing by zero. Ambient is
// added after the vertex colour is multiplied in: diffuse 0.5, colour 0.8 and ambient 0.2 give
// 0.6. Alpha stays the vertex's.
const char kLitVS[] = GLSL_HEADER VS_BLOCKS
    "struct Light { vec3 posdir; float range; vec4 diffusecol; };\n"
    "layout(std140) uniform VS2_Lighting {\n"
    "    vec4 ambientcol; Light m_dirlights[8]; Light m_pointlights[8];\n"
    "};\n"
    "in vec3 in_Position; in vec3 in_Normal; in vec4 in_Colour; in vec2 in_TexCoord;\n"
    "out vec4 v_Colour; out vec2 v_Tex; out float v_Fog;\n"
    VS_MAIN_OPENING
    "    v_Tex = in_TexCoord;\n"
    "    v_Colour = in_Colour;\n"
    "    if (lightingenable != 0u) {\n"
    "        vec3 n = normalize(in_Normal * mat3(worldmat));\n"
    "        vec3 w = (p * worldmat).xyz;\n"
    "        vec3 diffuse = vec3(0.0);\n"
    "        for (int i = 0; i < 8; ++i) {\n"
    "            diffuse += max(0.0, -dot(n, m_dirlights[i].posdir)) * m_dirlights[i].diffusecol.rgb;\n"
    "            vec3 d = w - m_pointlights[i].posdir;\n"
    "            float r = length(d);\n"
    "            float inside = r < m_pointlights[i].range ? 1.0 : 0.0;\n"
    "            float facing = r > 0.0 ? max(0.0, -dot(n, d) / r) : 0.0;\n"
    "            diffuse += inside * facing * m_pointlights[i].diffusecol.rgb;\n"
    "        }\n"
    "        v_Colour.rgb = min(diffuse * in_Colour.rgb + ambientcol.rgb, vec3(1.0));\n"
    "    }\n"
    "}\n";

// With fog and the alpha test both off, the pixel shaders need neither:
// a software rasteriser pays for every instruction at every pixel.
const char kPlainUntexturedPS[] = GLSL_HEADER
    "in vec4 v_Colour;\n"
    "out vec4 out_Colour;\n"
    "void main() { out_Colour = v_Colour; }\n";

// Pairs with kTexturedVS, whose v_Fog output may go unread. It gives the same colour as
// kTexturedPS does with both enables at 0.
const char kPlainTexturedPS[] = GLSL_HEADER
    "uniform sampler2D tex0;\n"
    "in vec4 v_Colour; in vec2 v_Tex;\n"
    "out vec4 out_Colour;\n"
    "void main() { out_Colour = texture(tex0, v_Tex) * v_Colour; }\n";

// The row order is the index contract stated in the header. Rows 4 and 5 reuse the vertex shaders
// of rows 0 and 1, so they take the same vertex inputs and blocks.
const BuiltInShaderSource kSources[BUILTIN_SHADER_COUNT] = {
    {kUntexturedVS, kUntexturedPS, false},
    {kTexturedVS, kTexturedPS, true},
    {kLitOffVS, kTexturedPS, true},
    {kLitVS, kTexturedPS, true},
    {kUntexturedVS, kPlainUntexturedPS, false},
    {kTexturedVS, kPlainTexturedPS, true},
};

}  // namespace

// An index outside the table, such as -1 or 6, falls back to the untextured program. The reference
// is to static data and stays valid.
const BuiltInShaderSource& BuiltInShader_Source(int index) {
    return kSources[index >= 0 && index < BUILTIN_SHADER_COUNT ? index : 0];
}
