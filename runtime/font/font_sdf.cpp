/*
 * Distance-field text is drawn between Font_BeginSDF and Font_EndSDF, which share g_sdf: the first
 * picks a shader, loads its thresholds and colours and saves two sampler states, the second puts
 * those states back and clears the shader. Each pass needs its own pair, because a begin while one
 * is active changes no shader. Shader indices come from Font_Init_SDF_Shaders, while uniforms are
 * looked up when a shader is first used. Distances in pixels become field values through
 * Font_SDFDistance.
 */
#include "runtime/font/font_sdf.h"

#include <algorithm>

#include "runtime/font/font.h"
#include "runtime/font/font_freetype.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"

namespace {

// The order matches kShaderNames, and SDF_SHADERS is the count that sizes the arrays.
enum : int { SDF_PLAIN, SDF_EFFECTS, SDF_BLUR, SDF_SHADERS };
const char* const kShaderNames[SDF_SHADERS] = {"__qv_sdf_shader", "__qv_sdf_effect_shader", "__qv_sdf_blur_shader"};

// Same order as kUniformNames. The entries before U_BLUR_MINMAX belong to the effects shader, the
// rest to the blur shader; the lookup in Font_BeginSDF relies on that split.
enum SdfUniform : int {
    U_DRAW_GLOW, U_GLOW_MINMAX, U_GLOW_COL, U_DRAW_OUTLINE, U_OUTLINE_THRESH, U_OUTLINE_COL, U_CORE_THRESH,
    U_CORE_COL, U_BLUR_MINMAX, U_BLUR_COL, U_COUNT
};
const char* const kUniformNames[U_COUNT] = {
    "kx_SDF_DrawGlow",     "kx_SDF_Glow_MinMax", "kx_SDF_Glow_Col",  "kx_SDF_DrawOutline", "kx_SDF_Outline_Thresh",
    "kx_SDF_Outline_Col",  "kx_SDF_Core_Thresh", "kx_SDF_Core_Col",  "kx_SDF_Blur_MinMax", "kx_SDF_Blur_Col"};

struct SdfState {
    int32_t shaders[SDF_SHADERS] = {-1, -1, -1};
    int32_t uniforms[U_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Whether a shader's uniforms were looked up: the lookup makes the shader,
    // so it waits for the first text drawn through it.
    bool found[SDF_SHADERS] = {false, false, false};
    // Shader index of the pass in progress, or -1 between passes, when the saved filters and stage
    // mean nothing.
    int active = -1;
    uint32_t savedMag = 0, savedMin = 0;
    int32_t stage = 0;
} g_sdf;

constexpr int32_t kMagFilter = 0, kMinFilter = 1;

// Red is the lowest byte of colour: 0x0000FF gives 1, 0, 0. The top byte is ignored, as alpha
// comes separately.
void SetColour(int uniform, uint32_t colour, float alpha) {
    const double v[4] = {double(colour & 0xFF) / 255.0, double(colour >> 8 & 0xFF) / 255.0,
                         double(colour >> 16 & 0xFF) / 255.0, double(alpha)};
    Shader_Set_Uniform_F(g_sdf.uniforms[uniform], 4, v);
}

void SetFloats(int uniform, double a, double b = 0, int n = 1) {
    const double v[4] = {a, b, 0, 0};
    Shader_Set_Uniform_F(g_sdf.uniforms[uniform], n, v);
}

}  // namespace

float Font_SDFDistance(float x, float spread) {
    // The outline itself maps to 0.5, and values fall going outwards. With spread 8, x = 4 gives 1
    // - (4/16 + 0.5) = 0.25, and x = 8 gives 0, which the clamp lifts to 0.001.
    return std::clamp(1.0f - (x / (2.0f * spread) + 0.5f), 0.001f, 0.9999f);
}

void Font_Init_SDF_Shaders() {
    // Resetting also forgets the uniform lookups, which belong to the previous shaders.
    g_sdf = SdfState{};
    for (int i = 0; i < SDF_SHADERS; ++i) g_sdf.shaders[i] = Shader_Find(kShaderNames[i]);
}

bool Font_NeedsShadowPass(const CFontKX& font) {
    return !Graphics_UserShaderCurrent() && font.IsSDF() && font.m_effects.enabled &&
           font.m_effects.dropShadowEnable;
}

void Font_BeginSDF(CFontKX& font, bool shadowPass) {
    if (font.IsFreeType() && font.m_sdfSpread != FreeType_LibrarySpread() &&
        !FreeType_SetLibrarySpread(font.m_sdfSpread))
        Log_Debug("Could not set spread value of %d for SDF rendering of font %s\n", font.m_sdfSpread,
                  font.m_name.empty() ? "unknown" : font.m_name.c_str());
    // The spread above is set even when the pass then leaves the shader alone.
    if (Graphics_UserShaderCurrent() || g_sdf.active >= 0) return;
    const FontEffects& e = font.m_effects;
    int index = !e.enabled ? SDF_PLAIN : (shadowPass && e.dropShadowEnable ? SDF_BLUR : SDF_EFFECTS);
    Shader* shader = Shader_Get(g_sdf.shaders[index]);
    if (!shader) return;
    if (!g_sdf.found[index]) {
        g_sdf.found[index] = true;
        // The effects shader owns the uniforms before the blur's.
        const int first = index == SDF_BLUR ? U_BLUR_MINMAX : 0, end = index == SDF_EFFECTS ? U_BLUR_MINMAX : U_COUNT;
        if (index != SDF_PLAIN)
            for (int u = first; u < end; ++u) g_sdf.uniforms[u] = Shader_Get_Uniform(shader, kUniformNames[u]);
    }
    // Queued vertices must be drawn with the old shader before it changes.
    Graphics::Flush();
    Shader_Set_Current(shader);
    Shader_Apply_Current();
    // At least 1, since the thresholds divide by it.
    const float spread = float(std::max(font.m_sdfSpread, 1));
    auto d = [spread](float x) { return Font_SDFDistance(x, spread); };
    if (index == SDF_EFFECTS) {
        SetFloats(U_DRAW_GLOW, e.glowEnable ? 1 : 0);
        // The glow's far edge comes first because it has the smaller field value.
        SetFloats(U_GLOW_MINMAX, d(e.thickness + e.glowEnd), d(e.thickness + e.glowStart), 2);
        SetColour(U_GLOW_COL, e.glowColour, e.glowAlpha);
        SetFloats(U_DRAW_OUTLINE, e.outlineEnable ? 1 : 0);
        SetFloats(U_OUTLINE_THRESH, d(e.thickness + e.outlineDistance));
        SetColour(U_OUTLINE_COL, e.outlineColour, e.outlineAlpha);
        SetFloats(U_CORE_THRESH, d(e.thickness));
        SetColour(U_CORE_COL, e.coreColour, e.coreAlpha);
    } else if (index == SDF_BLUR) {
        // Softness is split evenly around the edge: thickness 0, softness 4 and spread 8 give the
        // range 0.375 to 0.625.
        float q = e.dropShadowSoftness / 2;
        SetFloats(U_BLUR_MINMAX, d(e.thickness + q), 1.0f - ((e.thickness - q) / (2.0f * spread) + 0.5f), 2);
        SetColour(U_BLUR_COL, e.dropShadowColour, e.dropShadowAlpha);
    }
    g_sdf.stage = shader->baseTextureStage >= 0 ? shader->baseTextureStage : 0;
    g_sdf.savedMag = g_States.GetSamplerState(g_sdf.stage, kMagFilter);
    g_sdf.savedMin = g_States.GetSamplerState(g_sdf.stage, kMinFilter);
    g_States.SetSamplerState(g_sdf.stage, kMagFilter, 1);
    g_States.SetSamplerState(g_sdf.stage, kMinFilter, 1);
    g_sdf.active = index;
}

void Font_EndSDF() {
    if (g_sdf.active < 0) return;
    // The pass's glyphs are still queued and need its shader and filters, so they are drawn before
    // either is restored.
    Graphics::Flush();
    g_States.SetSamplerState(g_sdf.stage, kMagFilter, g_sdf.savedMag);
    g_States.SetSamplerState(g_sdf.stage, kMinFilter, g_sdf.savedMin);
    Shader_Set_Current(nullptr);
    Shader_Apply_Current();
    g_sdf.active = -1;
}
