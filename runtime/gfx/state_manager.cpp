// StateManager: cached state values turned into GPU state and the built-in
// shaders' uniform blocks, rebuilt only when an input changed.
//
// The uniform blocks keep the byte layouts the built-in shaders declare
// (std140 where every field already sits on its own boundary):
//   matrices (vertex slot 0, 192 bytes): world, world x view, world x view x projection
//   vertex material (vertex slot 1, 16 bytes): lighting, fog enable, fog start, 1 / fog range
//   lighting (vertex slot 2, 528 bytes): ambient, 8 directional, 8 point lights of 32 bytes
//   pixel material (pixel slot 0, 32 bytes): fog enable, fog colour, alpha test, alpha reference
#include "runtime/gfx/state_manager.h"

#include <cfloat>
#include <cstring>

#include "platform/gpu.h"
#include "runtime/data/game_image.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"

namespace {

// Values are kept as they were set and read only by SamplerFor: a filter of 1 means linear, a mip
// filter of 2 means anisotropic, and any address value but 0 clamps.
struct SamplerCache {
    uint32_t magFilter = 1, minFilter = 1, mipFilter = 1, addressU = 1, addressV = 1;
    float minLod = 0.0f, maxLod = 16.0f, lodBias = 0.0f;
    uint32_t maxAnisotropy = 16;
};

// Holds the raw values, mapped to GPU codes only in Flush and the functions it calls. It is plain
// data, so PushStates and PopStates save and restore it by assignment.
struct Cache {
    uint32_t srcColour = 5, dstColour = 6, srcAlpha = 5, dstAlpha = 6;
    uint32_t writeMask = 15;
    bool blendEnable = true;
    bool depthEnable = false, depthWrite = false;
    uint32_t depthFunc = 4;
    bool stencilEnable = false;
    uint32_t stencilFunc = 8, stencilFail = 1, stencilDepthFail = 1, stencilPass = 1;
    uint32_t stencilRef = 0, stencilReadMask = 0xFFFFFFFFu, stencilWriteMask = 0xFFFFFFFFu;
    uint32_t cullMode = 0, fillMode = 3;
    bool lighting = false, fog = false;
    float fogStart = 0.0f, fogEnd = 1.0f;
    uint32_t fogColour = 0;
    bool alphaTest = false;
    uint32_t alphaRef = 0;
    SamplerCache samplers[8];
};

// Lights and the ambient colour live outside Cache, so pushing and popping states leaves them as
// they are.
struct Light {
    bool enabled = false;
    int32_t kind = 0;
    float posdir[3] = {0.0f, 1.0f, 0.0f};
    float range = 1.0f;
    uint32_t colour = 0;
};

struct Objects {
    PlatGpuSampler* samplers[8] = {};
    PlatGpuBuffer* matrixBuffer = nullptr;
    PlatGpuBuffer* pixelMaterial = nullptr;
    PlatGpuBuffer* vertexMaterial = nullptr;
    PlatGpuBuffer* lighting = nullptr;
};

Cache g_cache;
// There is room for one saved set: a second PushStates before a PopStates replaces the first.
Cache g_saved;
// Starts with every flag set, so the first Flush writes all state whether or not anything was set
// before it.
uint32_t g_dirty = StateManager::DIRTY_ALL;
bool g_opaqueDraw = false;
Objects g_objects;
Light g_lights[8];
uint32_t g_ambient = 0;

// Copying bytes avoids any alignment demand on the output, which is a bare byte array.
void Put32(uint8_t* out, int32_t offset, uint32_t value) { std::memcpy(out + offset, &value, 4); }
void PutF(uint8_t* out, int32_t offset, float value) { std::memcpy(out + offset, &value, 4); }

// Made on first use; a failure is reported and the block stays absent.
PlatGpuBuffer* EnsureBuffer(PlatGpuBuffer*& buffer, int32_t bytes) {
    if (!buffer) {
        int32_t status = 0;
        buffer = PlatGpu_CreateBuffer(PlatGpuBufferKind::Uniform, bytes, &status);
        GR_D3D_CheckHResult(status, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    }
    return buffer;
}

void Upload(PlatGpuBuffer*& buffer, int32_t binding, const void* data, int32_t bytes) {
    // Without a buffer the write and the bind are both skipped. The size counts only on the call
    // that creates the buffer, so each buffer must keep one block size.
    if (!EnsureBuffer(buffer, bytes)) return;
    PlatGpu_WriteBuffer(buffer, 0, data, bytes, true);
    PlatGpu_BindUniformBuffer(binding, buffer);
}

// Red is the lowest byte. The colour 0x00FF8000 gives red 0, green 128 / 255 = 0.502 and blue 1;
// alpha is the top byte, written only on request.
void PutColour(uint8_t* out, int32_t offset, uint32_t colour, bool withAlpha) {
    PutF(out, offset, float(colour & 0xFF) / 255.0f);
    PutF(out, offset + 4, float((colour >> 8) & 0xFF) / 255.0f);
    PutF(out, offset + 8, float((colour >> 16) & 0xFF) / 255.0f);
    if (withAlpha) PutF(out, offset + 12, float(colour >> 24) / 255.0f);
}

// A null light still fills its 32 bytes, with direction (0, 1, 0), range 1 and a colour of zeros,
// so an unused slot holds defined values.
void PutLightEntry(uint8_t* out, int32_t offset, const Light* light) {
    if (!light) {
        PutF(out, offset, 0.0f);
        PutF(out, offset + 4, 1.0f);
        PutF(out, offset + 8, 0.0f);
        PutF(out, offset + 12, 1.0f);
        for (int i = 0; i < 4; ++i) PutF(out, offset + 16 + 4 * i, 0.0f);
        return;
    }
    for (int i = 0; i < 3; ++i) PutF(out, offset + 4 * i, light->posdir[i]);
    PutF(out, offset + 12, light->range);
    PutColour(out, offset + 16, light->colour, true);
}

}  // namespace

namespace StateManager {

// The test in front of the question mark covers the whole "or" chain. Codes 2 to 11, 14 and 15
// pass through; the rest, such as 0, 12 or 13, become 1, the zero factor.
uint32_t MapBlend(uint32_t value) {
    return (value >= 2 && value <= 11) || value == 14 || value == 15 ? value : 1;
}

// D3D takes no colour factors in the alpha half of a blend, so those codes fold into their alpha
// counterparts: 3 becomes 5, 4 becomes 6, 9 becomes 7 and 10 becomes 8.
uint32_t MapBlendAlpha(uint32_t value) {
    switch (value) {
        case 2: return 2;
        case 3: case 5: return 5;
        case 4: case 6: return 6;
        case 7: case 9: return 7;
        case 8: case 10: return 8;
        case 11: case 14: case 15: return value;
        default: return 1;
    }
}

// Anything outside 1 to 7 becomes 8, so 0 and 8 give the same result.
uint32_t MapComparison(uint32_t value) { return value >= 1 && value <= 7 ? value : 8; }
uint32_t MapStencilOp(uint32_t value) { return value >= 2 && value <= 8 ? value : 1; }

// Flush sets wireframe for the same two fill modes; the two tests must change together.
bool FillsSolid() { return g_cache.fillMode != 1 && g_cache.fillMode != 2; }

// Stores the value and flags the state group it belongs to, even if the value is unchanged. Range
// checks and mapping wait until Flush, and an unknown index changes nothing.
void SetRenderState(int32_t index, uint32_t v) {
    Cache& c = g_cache;
    switch (index) {
        case 1:
            c.depthEnable = v != 0;
            // Without g_NewGameModel, switching the depth test also switches depth writes. With
            // it, only state 4 changes them.
            if (!g_NewGameModel) c.depthWrite = v != 0;
            g_dirty |= DIRTY_DEPTHSTENCIL;
            break;
        case 4: c.depthWrite = v != 0, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 9: c.depthFunc = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 25: c.stencilEnable = v != 0, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 26: c.stencilFail = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 27: c.stencilDepthFail = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 28: c.stencilPass = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 29: c.stencilFunc = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 30: c.stencilRef = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 31: c.stencilReadMask = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 32: c.stencilWriteMask = v, g_dirty |= DIRTY_DEPTHSTENCIL; break;
        case 2: c.fillMode = v, g_dirty |= DIRTY_RASTER; break;
        case 8: c.cullMode = v, g_dirty |= DIRTY_RASTER; break;
        case 6: c.srcColour = v, g_dirty |= DIRTY_BLEND; break;
        case 7: c.dstColour = v, g_dirty |= DIRTY_BLEND; break;
        case 12: c.blendEnable = v != 0, g_dirty |= DIRTY_BLEND; break;
        case 24: c.writeMask = v, g_dirty |= DIRTY_BLEND; break;
        case 34: c.srcAlpha = v, g_dirty |= DIRTY_BLEND; break;
        case 35: c.dstAlpha = v, g_dirty |= DIRTY_BLEND; break;
        case 5: c.alphaTest = v != 0, g_dirty |= DIRTY_PIXEL_MATERIAL; break;
        case 10: c.alphaRef = v, g_dirty |= DIRTY_PIXEL_MATERIAL; break;
        case 15: c.fogColour = v, g_dirty |= DIRTY_PIXEL_MATERIAL; break;
        // Fog distances arrive as the bit pattern of a float in an integer, so they are
        // reinterpreted, not converted.
        case 17: c.fogStart = RenderState_BitsFloat(v), g_dirty |= DIRTY_VERTEX_MATERIAL; break;
        case 18: c.fogEnd = RenderState_BitsFloat(v), g_dirty |= DIRTY_VERTEX_MATERIAL; break;
        case 21: c.lighting = v != 0, g_dirty |= DIRTY_VERTEX_MATERIAL; break;
        // The fog switch is in both material blocks, so both must be rebuilt or the two shader
        // stages would disagree.
        case 13: c.fog = v != 0, g_dirty |= DIRTY_VERTEX_MATERIAL | DIRTY_PIXEL_MATERIAL; break;
        default: break;
    }
}

void SetSamplerState(int32_t stage, int32_t kind, uint32_t v) {
    if (stage < 0 || stage >= 8) return;
    SamplerCache& s = g_cache.samplers[stage];
    switch (kind) {
        case SS_MAGFILTER: s.magFilter = v; break;
        case SS_MINFILTER: s.minFilter = v; break;
        case SS_ADDRESSU: s.addressU = v; break;
        case SS_ADDRESSV: s.addressV = v; break;
        case SS_MIPFILTER: s.mipFilter = v; break;
        case SS_MINMIP: s.minLod = RenderState_BitsFloat(v); break;
        case SS_MAXMIP: s.maxLod = RenderState_BitsFloat(v); break;
        case SS_MIPBIAS: s.lodBias = RenderState_BitsFloat(v); break;
        case SS_MAXANISO: s.maxAnisotropy = v; break;
        // Returns before the dirty flag, so an unknown kind causes no rebuild.
        default: return;
    }
    // Stage 3 owns flag 0x10 << 3 = 0x80. With no texture on the stage the value is only cached,
    // and the sampler is rebuilt once something else sets the flag, such as PopStates or SetDirty.
    if (g_States.GetStageTexture(stage)) g_dirty |= 0x10u << stage;
}

// Sets only the values named here; depth writes, stencil, fog, alpha test and sampler values keep
// what they had. Factors 2 and 1 (one and zero) make the source replace the destination.
void Reset() {
    Cache& c = g_cache;
    c.srcColour = c.srcAlpha = 2;
    c.dstColour = c.dstAlpha = 1;
    c.blendEnable = false;
    c.depthEnable = true;
    c.cullMode = 0;
    c.fillMode = 3;
    c.lighting = true;
    g_dirty |= DIRTY_BLEND | DIRTY_DEPTHSTENCIL | DIRTY_RASTER | DIRTY_SAMPLERS | DIRTY_PIXEL_MATERIAL |
               DIRTY_VERTEX_MATERIAL;
}

void PushStates() { g_saved = g_cache; }

void PopStates() {
    g_cache = g_saved;
    // The restored values are not compared with the old ones, so every group fed from Cache is
    // flagged. Matrices and lights are not part of it and need no flag.
    g_dirty |= DIRTY_BLEND | DIRTY_DEPTHSTENCIL | DIRTY_RASTER | DIRTY_SAMPLERS | DIRTY_PIXEL_MATERIAL |
               DIRTY_VERTEX_MATERIAL;
}

void SetDirty(uint32_t flags) { g_dirty |= flags; }
uint32_t Dirty() { return g_dirty; }

void SetAmbient(uint32_t colour) {
    g_ambient = colour;
    g_dirty |= DIRTY_LIGHTING;
}

void SetLight(int32_t index, bool enabled, int32_t kind, const float posdir[3], float range, uint32_t colour) {
    // An index outside 0 to 7 is ignored, and no rebuild is flagged.
    if (index < 0 || index >= 8) return;
    Light& light = g_lights[index];
    light.enabled = enabled;
    light.kind = kind;
    for (int i = 0; i < 3; ++i) light.posdir[i] = posdir[i];
    light.range = range;
    light.colour = colour;
    g_dirty |= DIRTY_LIGHTING;
}

void BuildPixelMaterial(uint8_t out[32]) {
    // The fields end at byte 24; clearing first gives the last 8 bytes of the block a defined
    // value.
    std::memset(out, 0, 32);
    Put32(out, 0, g_cache.fog ? 1 : 0);
    PutColour(out, 4, g_cache.fogColour, false);
    Put32(out, 16, g_cache.alphaTest ? 1 : 0);
    // The reference is scaled from 0 to 255 down to 0 to 1: 128 becomes 0.502.
    PutF(out, 20, float(g_cache.alphaRef) / 255.0f);
}

bool PixelMaterialPlain() { return !g_cache.fog && !g_cache.alphaTest; }

void BuildVertexMaterial(uint8_t out[16]) {
    Put32(out, 0, g_cache.lighting ? 1 : 0);
    Put32(out, 4, g_cache.fog ? 1 : 0);
    PutF(out, 8, g_cache.fogStart);
    float range = g_cache.fogEnd - g_cache.fogStart;
    // The shader gets the reciprocal of the fog range: start 100 and end 300 give 1 / 200 = 0.005.
    // An empty or reversed range gives 1, which avoids a division by zero.
    PutF(out, 12, range > 0.0f ? 1.0f / range : 1.0f);
}

// Light i owns slot i in both arrays and fills at most one of them; the other gets the placeholder
// entry. An enabled point light 2 goes to byte 272 + 64 = 336, while directional slot 2 at byte 80
// is a placeholder.
void BuildLighting(uint8_t out[528]) {
    std::memset(out, 0, 528);
    PutColour(out, 0, g_ambient, true);
    for (int i = 0; i < 8; ++i) {
        const Light& light = g_lights[i];
        bool point = light.enabled && light.kind == 1, directional = light.enabled && light.kind == 0;
        PutLightEntry(out, 16 + 32 * i, directional ? &light : nullptr);
        PutLightEntry(out, 272 + 32 * i, point ? &light : nullptr);
    }
}

SamplerValues SamplerFor(int32_t stage) {
    // The mask keeps the index inside the array, so stage 9 reads stage 1.
    const SamplerCache& s = g_cache.samplers[stage & 7];
    SamplerValues v;
    // The mip filter picks one mode: 2 turns anisotropic on and leaves mipLinear off, 1 does the
    // reverse, and other values leave both off.
    v.anisotropic = s.mipFilter == 2;
    v.minLinear = s.minFilter == 1;
    v.magLinear = s.magFilter == 1;
    v.mipLinear = s.mipFilter == 1;
    v.clampU = s.addressU != 0;
    v.clampV = s.addressV != 0;
    v.minLod = s.minLod;
    // Feature levels up to 0x9300 get no upper mip limit, whatever SS_MAXMIP stored.
    v.maxLod = Display_FeatureLevel() <= 0x9300 ? FLT_MAX : s.maxLod;
    v.lodBias = s.lodBias;
    v.maxAnisotropy = int32_t(s.maxAnisotropy);
    return v;
}

void BlendFactors(uint32_t out[4]) {
    out[0] = MapBlend(g_cache.srcColour);
    out[1] = MapBlend(g_cache.dstColour);
    out[2] = MapBlendAlpha(g_cache.srcAlpha);
    out[3] = MapBlendAlpha(g_cache.dstAlpha);
}

// Each stage's flag is cleared as it is handled. With flags 0x10 and 0x40 set, stages 0 and 2 are
// rebuilt and the result is 3.
int32_t CreateSamplers() {
    int32_t count = 0;
    for (int32_t stage = 0; stage < 8; ++stage) {
        uint32_t flag = 0x10u << stage;
        if (!(g_dirty & flag)) continue;
        PlatGpu_DestroySampler(g_objects.samplers[stage]);
        SamplerValues v = SamplerFor(stage);
        PlatGpuSamplerDesc desc;
        desc.anisotropic = v.anisotropic;
        desc.minLinear = v.minLinear;
        desc.magLinear = v.magLinear;
        desc.mipLinear = v.mipLinear;
        desc.clampU = v.clampU;
        desc.clampV = v.clampV;
        desc.minLod = v.minLod;
        desc.maxLod = v.maxLod;
        desc.lodBias = v.lodBias;
        desc.maxAnisotropy = v.maxAnisotropy;
        g_objects.samplers[stage] = PlatGpu_CreateSampler(desc);
        // A failure is reported and the slot stays null; the flag is cleared all the same, so the
        // next attempt comes when the stage is flagged again.
        if (!g_objects.samplers[stage]) GR_D3D_CheckHResult(kPlatGpuFail, "", "", 0);
        g_dirty &= ~flag;
        count = stage + 1;
    }
    return count;
}

// A uniform block built on the stack and written to the buffer of its binding.
template <int32_t Bytes, void (*Build)(uint8_t*)>
void UploadBuilt(PlatGpuBuffer*& buffer, int32_t binding) {
    uint8_t bytes[Bytes];
    Build(bytes);
    Upload(buffer, binding, bytes, Bytes);
}

bool BlendKeepsOpaqueSource() {
    if (!g_cache.blendEnable) return true;
    uint32_t f[4];
    // Tests the mapped factors, the ones the GPU gets, so an unknown code counts as zero here too.
    BlendFactors(f);
    // D3D factor codes: 1 zero, 2 one, 5 source alpha, 6 one less the source alpha.
    auto wholeSource = [](uint32_t factor) { return factor == 2 || factor == 5; };
    auto noDestination = [](uint32_t factor) { return factor == 1 || factor == 6; };
    // Factors 5, 6, 5, 6 pass: at alpha 1 they give source x 1 + destination x 0. Factors 2, 2
    // fail because the destination is still added.
    return wholeSource(f[0]) && noDestination(f[1]) && wholeSource(f[2]) && noDestination(f[3]);
}

void SetOpaqueDraw(bool opaque) {
    if (opaque == g_opaqueDraw) return;
    g_opaqueDraw = opaque;
    // With blending off, the setting cannot change what Flush applies. Turning blending on later
    // flags the blend itself, so the setting is picked up then.
    if (g_cache.blendEnable) g_dirty |= DIRTY_BLEND;
}

// The uniform blocks go first, then the fixed state, each group only if flagged. Without upload
// the blocks are passed over and their flags survive to a later call.
void Flush(bool upload) {
    if (g_dirty == 0) return;
    if (upload) {
        if (g_dirty & DIRTY_MATRIX) {
            const TransformBlock& t = Graphics::CurrentTransform();
            // Three 4 x 4 float matrices of 64 bytes make up the 192-byte block, in the order the
            // shader declares them.
            Matrix block[3];
            block[0] = t.world;
            block[1] = t.worldView;
            Matrix_Multiply(block[2], t.worldView, t.projection);
            Upload(g_objects.matrixBuffer, 0, block, sizeof block);
        }
        if (g_dirty & DIRTY_VERTEX_MATERIAL) UploadBuilt<16, BuildVertexMaterial>(g_objects.vertexMaterial, 1);
        if (g_dirty & DIRTY_LIGHTING) UploadBuilt<528, BuildLighting>(g_objects.lighting, 2);
        // Binding 4 is pixel slot 0 of the layouts above; the vertex slots use bindings 0 to 2.
        if (g_dirty & DIRTY_PIXEL_MATERIAL) UploadBuilt<32, BuildPixelMaterial>(g_objects.pixelMaterial, 4);
    }
    if (g_dirty & DIRTY_BLEND) {
        uint32_t factors[4];
        BlendFactors(factors);
        PlatGpuBlendState blend;
        // Only the applied state loses its blending; the cached switch stays, so ending the opaque
        // draw brings it back.
        blend.enable = g_cache.blendEnable && !(g_opaqueDraw && BlendKeepsOpaqueSource());
        blend.srcColour = uint8_t(factors[0]);
        blend.dstColour = uint8_t(factors[1]);
        blend.srcAlpha = uint8_t(factors[2]);
        blend.dstAlpha = uint8_t(factors[3]);
        blend.writeMask = uint8_t(g_cache.writeMask & 0xF);
        PlatGpu_ApplyBlend(blend);
    }
    if (g_dirty & DIRTY_DEPTHSTENCIL) {
        PlatGpuDepthStencilState ds;
        ds.depthEnable = g_cache.depthEnable;
        ds.depthWrite = g_cache.depthWrite;
        ds.depthFunc = uint8_t(MapComparison(g_cache.depthFunc));
        ds.stencilEnable = g_cache.stencilEnable;
        // The GPU state holds 8-bit masks, so the default of all 32 bits set becomes 0xFF.
        ds.readMask = uint8_t(g_cache.stencilReadMask & 0xFF);
        ds.writeMask = uint8_t(g_cache.stencilWriteMask & 0xFF);
        ds.stencilFail = uint8_t(MapStencilOp(g_cache.stencilFail));
        ds.depthFail = uint8_t(MapStencilOp(g_cache.stencilDepthFail));
        ds.pass = uint8_t(MapStencilOp(g_cache.stencilPass));
        ds.stencilFunc = uint8_t(MapComparison(g_cache.stencilFunc));
        PlatGpu_ApplyDepthStencil(ds, g_cache.stencilRef);
    }
    if (g_dirty & DIRTY_RASTER) {
        PlatGpuRasterState raster;
        raster.wireframe = g_cache.fillMode == 1 || g_cache.fillMode == 2;
        // Cached mode 1 becomes 2, mode 2 becomes 3, and anything else becomes 1.
        raster.cull = g_cache.cullMode == 1 ? 2 : g_cache.cullMode == 2 ? 3 : 1;
        raster.scissor = true;
        PlatGpu_ApplyRaster(raster);
    }
    if (g_dirty & DIRTY_SAMPLERS) {
        int32_t count = CreateSamplers();
        // Binds every stage below the count, including those whose sampler was not rebuilt, which
        // get their existing one again.
        for (int32_t stage = 0; stage < count; ++stage) PlatGpu_BindSampler(stage, g_objects.samplers[stage]);
    }
    // Flags 0x1002 flushed without upload leave 0x1000: the blend was applied, but the pixel
    // material still waits for its upload.
    g_dirty = upload ? 0 : (g_dirty & DIRTY_CONSTANT_BUFFERS);
}

void ReleaseAll() {
    PlatGpu_DestroyBuffer(g_objects.matrixBuffer);
    PlatGpu_DestroyBuffer(g_objects.pixelMaterial);
    PlatGpu_DestroyBuffer(g_objects.vertexMaterial);
    PlatGpu_DestroyBuffer(g_objects.lighting);
    for (auto* sampler : g_objects.samplers) PlatGpu_DestroySampler(sampler);
    // Nulling the pointers lets EnsureBuffer create new buffers later. The dirty flags are not
    // touched, so blocks and samplers return only as their flags are set.
    g_objects = Objects{};
}

}  // namespace StateManager
