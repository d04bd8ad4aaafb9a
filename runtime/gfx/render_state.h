// Render states and sampler states by number, with the values of the device
// layer the runtime's drawing code was written for (blend factors 1 zero ..
// 15, comparisons 1 never .. 8 always, stencil operations 1 keep .. 8 decrement).
//
// RenderStateManager keeps, per state, the value last requested and the value
// last handed down; a dirty bit marks where they differ. The batch breaks
// before a dirty state can reach vertices already batched and hands the dirty
// states down after every flush, so a batch is always drawn with the states
// in force when its vertices were reserved. StateManager (below it) turns the
// handed-down values into GPU state and the built-in shaders' uniform blocks.
#pragma once

#include <cstdint>

struct NativeTexture;
class IBuffer;

enum : int32_t {
    RS_ZTESTENABLE = 1,
    RS_FILLMODE = 2,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_BLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_LIGHTING = 21,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
};

enum : int32_t {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISO = 8,
    SS_MIPENABLE = 9,
};

// One row of the table of the gpu state builtins' keys.
struct RenderStateKey {
    const char* name;
    int32_t index;
    bool isFloat;
};
// The render-state keys and the sampler keys, each ended by a null name.
extern const RenderStateKey g_RenderStateKeys[];
extern const RenderStateKey g_SamplerStateKeys[];

class RenderStateManager {
public:
    static constexpr int32_t kRenderStates = 36;
    static constexpr int32_t kStages = 8;
    static constexpr int32_t kSamplerKinds = 10;
    static constexpr int32_t kStackSlots = 32;

    RenderStateManager();

    // Out-of-range indexes are ignored (setters) or read as 0 (getters).
    void SetRenderState(int32_t index, uint32_t value);
    void SetSamplerState(int32_t stage, int32_t kind, uint32_t value);
    uint32_t GetRenderState(int32_t index) const;
    uint32_t GetSamplerState(int32_t stage, int32_t kind) const;
    uint32_t GetAppliedSamplerState(int32_t stage, int32_t kind) const;

    void SetStageTexture(int32_t stage, NativeTexture* texture);
    NativeTexture* GetStageTexture(int32_t stage) const;
    // A texture being freed leaves the stages and every saved level in use.
    void ForgetTexture(NativeTexture* texture);

    void ApplyDirty();
    void ApplyAll();
    void SetDefaults();

    void PushStates();
    void PopStates(bool restoreTextures);
    uint32_t PeekPrevState(int32_t index);
    int32_t Depth() const { return depth; }
    // Requested render states 1..35 as 35 u32 values; returns 35.
    int32_t WriteToBuffer(IBuffer* buffer) const;

    // Non-zero exactly while a render or sampler state is dirty.
    uint64_t AnyDirty() const { return anyDirty; }
    // Marks stage textures' samplers for the batch (bit 4 + stage of the any-dirty word).
    void MarkDirtyBits(uint64_t bits) { anyDirty |= bits; }

private:
    void Request(int32_t index, uint32_t value);
    void RequestSampler(int32_t bit, uint32_t value);
    void RecomputeAnyDirty();

    uint64_t renderDirty = 0;
    uint64_t samplerDirty[2] = {};
    uint32_t appliedRender[kRenderStates] = {};
    uint32_t appliedSampler[kStages * kSamplerKinds] = {};
    NativeTexture* stageTextures[kStages] = {};
    uint32_t requestedRender[kRenderStates] = {};
    uint32_t requestedSampler[kStages * kSamplerKinds] = {};
    uint64_t anyDirty = 0;
    struct Level {
        uint32_t render[kRenderStates];
        uint32_t sampler[kStages * kSamplerKinds];
        NativeTexture* textures[kStages];
    };
    Level stack[kStackSlots] = {};
    int32_t depth = 0;
};

extern RenderStateManager g_States;

// Float states carry IEEE single bits.
uint32_t RenderState_FloatBits(float value);
float RenderState_BitsFloat(uint32_t bits);

void GR_Reset_Render_State();
void GR_Set_Blend_Mode(int32_t mode);
void GR_Set_Lighting(bool on);
void GR_Texture_Set_Interpolation(bool on);
bool GR_Texture_Get_Interpolation();
