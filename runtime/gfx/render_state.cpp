// RenderStateManager: requested and applied states with their dirty bits, the
// stage textures and the GPU state stack; and the render-state conveniences.
#include "runtime/gfx/render_state.h"

#include <cstring>

#include "runtime/core/ibuffer.h"
#include "runtime/core/value.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"

// In the order state maps are written and read (gpu_get_state, gpu_set_state).
const RenderStateKey g_RenderStateKeys[] = {
    {"blendenable", 12, false},     {"ztestenable", 1, false},    {"zfunc", 9, false},
    {"zwriteenable", 4, false},     {"fogenable", 13, false},     {"fogcolor", 15, false},
    {"fogstart", 17, true},         {"fogend", 18, true},         {"cullmode", 8, false},
    {"srcblend", 6, false},         {"destblend", 7, false},      {"srcblendalpha", 34, false},
    {"destblendalpha", 35, false},  {"sepalphaenable", 33, false}, {"colorwriteenable", 24, false},
    {"alphatestenable", 5, false},  {"alphatestref", 10, false},  {"alphatestfunc", 11, false},
    {nullptr, 0, false},
};

// The number is the kind given to SetSamplerState, so entries need not be in numeric order. The
// kinds marked true hold the bits of a float, and the null name ends the table.
const RenderStateKey g_SamplerStateKeys[] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false}, {nullptr, 0, false},
};

RenderStateManager g_States;

// Float states share the uint32_t arrays with integer ones, so their bits are copied unchanged
// rather than converted: 1.0 becomes 0x3F800000.
uint32_t RenderState_FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float RenderState_BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

namespace {

// The index is not checked here; SetDefaults passes only 1 up to the last state.
uint32_t DefaultRenderState(int32_t index) {
    static const uint32_t kDefaults[RenderStateManager::kRenderStates] = {
        0,                          // 0 never set
        0, 3, 2, 1, 0, 5, 6, 0, 4,  // 1..9
        0, 5, 1, 0, 0, 0, 1,        // 10..16
        0x00000000u, 0x3F800000u,   // 17 fog start 0.0, 18 fog end 1.0
        0, 0, 0, 0, 3,              // 19..23
        15, 0, 1, 1, 1, 8, 0,       // 24..30
        0xFFFFFFFFu, 0xFFFFFFFFu,   // 31, 32
        0, 5, 6,                    // 33..35
    };
    return kDefaults[index];
}

uint32_t DefaultSamplerState(int32_t kind) {
    static const uint32_t kDefaults[RenderStateManager::kSamplerKinds] = {
        1, 1, 1, 1, 1, 0x00000000u, 0x41800000u /* 16.0 */, 0x00000000u, 16, 2,
    };
    return kDefaults[kind];
}

}  // namespace

RenderStateManager::RenderStateManager() { SetDefaults(); }

// anyDirty only tells whether something is waiting. The two sampler words are folded into a single
// bit, so it cannot be used to find which state changed.
void RenderStateManager::RecomputeAnyDirty() {
    anyDirty = renderDirty | ((samplerDirty[0] | samplerDirty[1]) != 0 ? 1u : 0u);
}

// Compares with what was last applied, so changes that cancel out cost nothing: with 5 applied, a
// request for 6 sets the dirty bit and a following request for 5 clears it again.
void RenderStateManager::Request(int32_t index, uint32_t value) {
    if (requestedRender[index] == value) return;
    uint64_t bit = uint64_t(1) << index;
    if (value != appliedRender[index])
        renderDirty |= bit;
    else
        renderDirty &= ~bit;
    requestedRender[index] = value;
    RecomputeAnyDirty();
}

// Here bit is the flat index stage * kSamplerKinds + kind, spread over two 64-bit words. With ten
// kinds, stage 7 kind 3 is 73, which is bit 9 of the second word.
void RenderStateManager::RequestSampler(int32_t bit, uint32_t value) {
    if (requestedSampler[bit] == value) return;
    uint64_t mask = uint64_t(1) << (bit & 63);
    if (value != appliedSampler[bit])
        samplerDirty[bit >> 6] |= mask;
    else
        samplerDirty[bit >> 6] &= ~mask;
    requestedSampler[bit] = value;
    RecomputeAnyDirty();
}

void RenderStateManager::SetRenderState(int32_t index, uint32_t value) {
    if (index < 0 || index >= kRenderStates) return;
    Request(index, value);
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t kind, uint32_t value) {
    if (stage < 0 || stage >= kStages || kind < 0 || kind >= kSamplerKinds) return;
    RequestSampler(stage * kSamplerKinds + kind, value);
}

// Answers with the requested value, which may not have reached the GPU yet. An index out of range
// gives 0, the same as a state that holds 0.
uint32_t RenderStateManager::GetRenderState(int32_t index) const {
    return index >= 0 && index < kRenderStates ? requestedRender[index] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t kind) const {
    if (stage < 0 || stage >= kStages || kind < 0 || kind >= kSamplerKinds) return 0;
    return requestedSampler[stage * kSamplerKinds + kind];
}

// The value last sent by ApplyDirty, or the default after SetDefaults; it can lag behind
// GetSamplerState while a change is waiting.
uint32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t kind) const {
    if (stage < 0 || stage >= kStages || kind < 0 || kind >= kSamplerKinds) return 0;
    return appliedSampler[stage * kSamplerKinds + kind];
}

// Only records the pointer; binding is done elsewhere. The manager does not own the texture, so
// ForgetTexture has to run before one goes away.
void RenderStateManager::SetStageTexture(int32_t stage, NativeTexture* texture) {
    if (stage >= 0 && stage < kStages) stageTextures[stage] = texture;
}

NativeTexture* RenderStateManager::GetStageTexture(int32_t stage) const {
    return stage >= 0 && stage < kStages ? stageTextures[stage] : nullptr;
}

// Clears the pointer from the saved levels as well as the live stages; otherwise a later PopStates
// would bind a texture that no longer exists.
void RenderStateManager::ForgetTexture(NativeTexture* texture) {
    if (!texture) return;
    for (auto& stage : stageTextures)
        if (stage == texture) stage = nullptr;
    // The spare top slot is written by an overflowing push too.
    int32_t levels = depth < kStackSlots ? depth + 1 : kStackSlots;
    for (int32_t level = 0; level < levels; ++level)
        for (auto& saved : stack[level].textures)
            if (saved == texture) saved = nullptr;
}

// Sends the marked states only, and records each as applied so that later requests are compared
// with what the GPU really has.
void RenderStateManager::ApplyDirty() {
    for (int32_t i = 0; i < kRenderStates; ++i) {
        if (!((renderDirty >> i) & 1)) continue;
        StateManager::SetRenderState(i, requestedRender[i]);
        appliedRender[i] = requestedRender[i];
    }
    for (int32_t bit = 0; bit < kStages * kSamplerKinds; ++bit) {
        if (!((samplerDirty[bit >> 6] >> (bit & 63)) & 1)) continue;
        StateManager::SetSamplerState(bit / kSamplerKinds, bit % kSamplerKinds, requestedSampler[bit]);
        appliedSampler[bit] = requestedSampler[bit];
    }
    renderDirty = 0;
    samplerDirty[0] = samplerDirty[1] = 0;
    anyDirty = 0;
}

// Marks everything dirty and sends it, whatever the applied values say. Needed when the GPU side
// was reset and those values no longer describe it.
void RenderStateManager::ApplyAll() {
    renderDirty = ~uint64_t(0) >> (64 - kRenderStates);
    samplerDirty[0] = ~uint64_t(0);
    // Keeps only the bits that stand for a sampler state: 8 stages of 10 kinds make 80, so the
    // second word is shifted by 48 and keeps 16.
    samplerDirty[1] = ~uint64_t(0) >> (128 - kStages * kSamplerKinds);
    RecomputeAnyDirty();
    ApplyDirty();
}

// Requested and applied become equal, yet the dirty bits are set, so the next ApplyDirty still
// sends the defaults. Stage textures are dropped, while saved stack levels stay as they are.
void RenderStateManager::SetDefaults() {
    renderDirty = ~uint64_t(0) >> (64 - kRenderStates);
    samplerDirty[0] = ~uint64_t(0);
    samplerDirty[1] = ~uint64_t(0) >> (128 - kStages * kSamplerKinds);
    for (int32_t i = 1; i < kRenderStates; ++i) appliedRender[i] = requestedRender[i] = DefaultRenderState(i);
    requestedRender[0] = appliedRender[0];
    for (int32_t bit = 0; bit < kStages * kSamplerKinds; ++bit)
        appliedSampler[bit] = requestedSampler[bit] = DefaultSamplerState(bit % kSamplerKinds);
    for (auto& stage : stageTextures) stage = nullptr;
    anyDirty = renderDirty | 1;
}

// Saves the requested values rather than the applied ones, so changes not yet sent are part of the
// level.
void RenderStateManager::PushStates() {
    Level& level = stack[depth];
    std::memcpy(level.render, requestedRender, sizeof level.render);
    std::memcpy(level.sampler, requestedSampler, sizeof level.sampler);
    std::memcpy(level.textures, stageTextures, sizeof level.textures);
    // The last slot is a spare: a push there is written but not counted, which keeps depth inside
    // the array.
    if (depth == kStackSlots - 1)
        Log_Debug("GPU state stack has run out of space\n");
    else
        ++depth;
}

// Restored values go through Request, so only those that differ from the applied ones become
// dirty, and they are sent by a later ApplyDirty. Without restoreTextures the current stage
// textures stay bound.
void RenderStateManager::PopStates(bool restoreTextures) {
    if (depth == 0)
        Log_Debug("Attempting to drop below bottom of GPU state stack\n");
    else
        --depth;
    const Level& level = stack[depth];
    for (int32_t i = 0; i < kRenderStates; ++i) Request(i, level.render[i]);
    for (int32_t bit = 0; bit < kStages * kSamplerKinds; ++bit) RequestSampler(bit, level.sampler[bit]);
    if (restoreTextures) {
        // Batched vertices are drawn before the textures they use are replaced.
        Graphics::Flush();
        for (int32_t stage = 0; stage < kStages; ++stage) Graphics::SetTexture(stage, level.textures[stage]);
    }
}

// Reads the most recently pushed level without popping it: after one push, depth is 1 and slot 0
// is read.
uint32_t RenderStateManager::PeekPrevState(int32_t index) {
    if (depth == 0) {
        Log_Debug("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return index >= 0 && index < kRenderStates ? stack[depth - 1].render[index] : 0;
}

// Returns the number of values even when buffer is null, so a caller can learn the count without
// writing. State 0 is skipped, as it has no default and is not a real setting.
int32_t RenderStateManager::WriteToBuffer(IBuffer* buffer) const {
    for (int32_t i = 1; i < kRenderStates; ++i) {
        // Widened to 64 bits so that 0xFFFFFFFF is written as 4294967295 and not as -1.
        RValue value(int64_t(requestedRender[i]));
        if (buffer) buffer->Write(BUFFER_U32, &value);
    }
    return kRenderStates - 1;
}

// Does not return to the defaults: apart from blending and filtering, the requested states keep
// their values. After StateManager::Reset they must all be sent again, which ApplyAll does at the
// end.
void GR_Reset_Render_State() {
    if (!Display_HasDevice()) return;
    StateManager::Reset();
    g_States.SetRenderState(RS_BLENDENABLE, 1);
    Graphics::SetTexture(0, nullptr);
    GR_Texture_Set_Interpolation((Display_Flags() & 0x8) != 0);
    Graphics::Flush();
    g_States.ApplyAll();
}

// Modes other than 1 to 3 give the pair 5 and 6, the same as the default states. Alpha gets the
// same factors as colour, so separate alpha factors set earlier are overwritten.
void GR_Set_Blend_Mode(int32_t mode) {
    uint32_t source = 5, destination = 6;
    switch (mode) {
        case 1: source = 5, destination = 2; break;
        case 2: source = 5, destination = 4; break;
        case 3: source = 1, destination = 4; break;
        default: break;
    }
    g_States.SetRenderState(RS_SRCBLEND, source);
    g_States.SetRenderState(RS_SRCBLENDALPHA, source);
    g_States.SetRenderState(RS_DESTBLEND, destination);
    g_States.SetRenderState(RS_DESTBLENDALPHA, destination);
}

void GR_Set_Lighting(bool on) { g_States.SetRenderState(RS_LIGHTING, on ? 1 : 0); }

// Sets the magnification and minification filters of all stages; the mip filter is left alone.
void GR_Texture_Set_Interpolation(bool on) {
    for (int32_t stage = 0; stage < RenderStateManager::kStages; ++stage) {
        g_States.SetSamplerState(stage, SS_MAGFILTER, on ? 1 : 0);
        g_States.SetSamplerState(stage, SS_MINFILTER, on ? 1 : 0);
    }
}

// Looks at stage 0 only, so a filter set on another stage through SetSamplerState does not show
// here.
bool GR_Texture_Get_Interpolation() { return g_States.GetSamplerState(0, SS_MAGFILTER) == 1; }
