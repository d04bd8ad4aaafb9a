// The state-object cache below RenderStateManager: one cached value per
// state, a word of dirty flags, and the GPU state and uniform blocks of the
// built-in shaders rebuilt from them just before a draw. Setting a value
// never touches the GPU; only StateManager::Flush does.
#pragma once

#include <cstdint>

namespace StateManager {

enum : uint32_t {
    DIRTY_MATRIX = 0x1,
    DIRTY_BLEND = 0x2,
    DIRTY_DEPTHSTENCIL = 0x4,
    DIRTY_RASTER = 0x8,
    DIRTY_SAMPLERS = 0xFF0,  // 0x10 << stage
    DIRTY_PIXEL_MATERIAL = 0x1000,
    DIRTY_VERTEX_MATERIAL = 0x2000,
    DIRTY_LIGHTING = 0x4000,
    DIRTY_CONSTANT_BUFFERS = 0x7001,
    DIRTY_ALL = 0xFFFFFFFFu,
};

void SetRenderState(int32_t index, uint32_t value);
void SetSamplerState(int32_t stage, int32_t kind, uint32_t value);
void Reset();
void PushStates();
void PopStates();
// Writes what is dirty to the GPU; the built-in uniform blocks only when upload is set.
void Flush(bool upload);
void ReleaseAll();
// Rebuilds the samplers of dirty stages; 1 + the highest stage rebuilt, 0 for none.
int32_t CreateSamplers();
void SetDirty(uint32_t flags);
uint32_t Dirty();

uint32_t MapBlend(uint32_t value);
uint32_t MapBlendAlpha(uint32_t value);
uint32_t MapComparison(uint32_t value);
uint32_t MapStencilOp(uint32_t value);

// The lights the lighting block carries (kind 0 directional, 1 point).
void SetAmbient(uint32_t colour);
void SetLight(int32_t index, bool enabled, int32_t kind, const float posdir[3], float range, uint32_t colour);

// The bytes of the built-in uniform blocks as the next upload writes them (tests, debugger).
void BuildPixelMaterial(uint8_t out[32]);
// Whether the pixel material has fog and the alpha test both off.
bool PixelMaterialPlain();
void BuildVertexMaterial(uint8_t out[16]);
void BuildLighting(uint8_t out[528]);
// The sampler description stage s would get now.
struct SamplerValues {
    bool anisotropic, minLinear, magLinear, mipLinear, clampU, clampV;
    float minLod, maxLod, lodBias;
    int32_t maxAnisotropy;
};
SamplerValues SamplerFor(int32_t stage);
// The blend factors the blend state gets now: colour source, colour destination, alpha source, alpha destination.
void BlendFactors(uint32_t out[4]);
// Whether the blend, as set now, writes a source of alpha 1 unchanged: it is
// off, or its factors take the whole source (one or the source alpha) and
// none of the destination (zero or one less the source alpha), for the
// colour and the alpha alike.
bool BlendKeepsOpaqueSource();
// While set, draws go with the blend off where BlendKeepsOpaqueSource holds:
// the caller knows every pixel it draws has alpha 1, so the result is the
// same and the GPU need not read the target. The blend as set is untouched.
void SetOpaqueDraw(bool opaque);
// Triangles are filled, not drawn as their edges.
bool FillsSolid();

}  // namespace StateManager
