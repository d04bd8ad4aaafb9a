// The filter host: the native object behind a filter's effect instance. It
// captures what a layer draws (single-layer) or everything drawn into the
// target so far (full-screen) and draws it back through the filter's shader,
// with the parameters set as uniforms. Both callbacks act only inside the
// Draw event, and layer_end needs a surface bound as target 0: a full-screen
// filter works on the application surface.
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_object.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/draw/effects.h"
#include "runtime/draw/shaders.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/camera.h"
#include "runtime/world/event_dispatch.h"

namespace {

constexpr int32_t kEventDraw = 8;
constexpr uint32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;

// One entry for each definition parameter, at the same index as in the definition's list; -1 marks
// a uniform or stage that is not there and is skipped when values are set.
struct ParamUniforms {
    int32_t handle = -1;  // a sampler's stage
    int32_t dimensions = -1, texelSize = -1;
};

// Carries the state that ties layer_begin to layer_end: the capture surface and the matrices saved
// before it was bound. Parameter values are not fields here but script-visible members, read
// afresh at each layer_end.
class FilterHost : public QVObjectBase {
public:
    FilterHost(const EffectDefinition* definition, int32_t shaderIndex)
        : QVObjectBase(0, VALUE_UNSET), m_pDefinition(definition), m_shaderIndex(shaderIndex) {
        m_kind = OBJECT_KIND_FILTER_HOST;
        m_className = "FilterHost";
        Register();
    }

    const EffectDefinition* m_pDefinition;
    int32_t m_shaderIndex;
    // At least 0 only while a capture is open. layer_end picks its mode from this field, so every
    // path that closes or abandons a capture has to set it back to -1.
    int32_t m_tempSurface = -1;
    // Microseconds; m_start stays -1 until the first step.
    int64_t m_start = -1, m_elapsed = 0;
    int32_t m_time = -1, m_pTime = -1, m_dimensions = -1, m_texelSize = -1, m_camOffset = -1, m_preMultiply = -1;
    bool m_resolved = false;
    std::vector<ParamUniforms> m_params;
    Matrix m_world{}, m_view{}, m_projection{};
};

// The callbacks are ordinary function members, so self need not be a filter host. The kind is
// checked before the downcast, and callers do nothing on null.
FilterHost* HostOf(CInstance* self) {
    auto* object = reinterpret_cast<QVObjectBase*>(self);
    return object && object->m_kind == OBJECT_KIND_FILTER_HOST ? static_cast<FilterHost*>(object) : nullptr;
}

bool InDrawEvent() {
    return g_EventType == kEventDraw && g_EventNumber == 0;
}

// Read from the member on each call, so a script's change takes effect at the next layer_begin. A
// missing member counts as full-screen.
bool SingleLayer(FilterHost* host) {
    RValue* flag = EffectsManager_FindMember(host, "kxAffectsSingleLayerOnly");
    return flag && RValue_ToBool(flag);
}

void SaveMatrices(FilterHost* host) {
    Graphics::GetMatrix(MATRIX_WORLD, host->m_world);
    Graphics::GetMatrix(MATRIX_VIEW, host->m_view);
    Graphics::GetMatrix(MATRIX_PROJECTION, host->m_projection);
}

void RestoreMatrices(const Matrix& world, const Matrix& view, const Matrix& projection) {
    Graphics::SetMatrices(&world, &view, &projection);
}

void SetIdentityMatrices() {
    Matrix identity;
    Matrix_Identity(identity);
    Graphics::SetMatrices(&identity, &identity, &identity);
}

// Falls back to the window when no surface is bound as target 0, which lets layer_begin capture a
// layer drawn straight to the window.
void TargetSize(int32_t& width, int32_t& height) {
    const int32_t target = GR_Surface_Get_Target_Ext(0);
    if (target >= 0 && GR_Surface_Exists(target)) {
        width = GR_Surface_Get_Width(target);
        height = GR_Surface_Get_Height(target);
        return;
    }
    width = Display_GetWindowWidth();
    height = Display_GetWindowHeight();
}

// Draws a surface over the whole bound target under identity matrices.
void DrawCovering(int32_t surface, int32_t width, int32_t height) {
    // Identity matrices make positions clip coordinates, from -1 to 1 with y upwards. A surface
    // 640 wide is scaled by 2/640, so it spans 2 units from the left edge at -1; the negative y
    // scale runs it down from the top at 1. The flush draws the quad while the caller's shader,
    // states and target are still set.
    GR_Draw_Set_Depth(0.0f);
    GR_Surface_Draw_Ext(surface, -1.0f, 1.0f, 2.0f / float(width), -2.0f / float(height), 0.0f, 0xFFFFFF, 1.0f);
    Graphics::Flush();
}

// A size below 1 gives 0 instead of a division by zero.
double Inverse(double size) {
    return size < 1 ? 0.0 : 1.0 / size;
}

void SetPair(int32_t handle, double a, double b) {
    if (handle < 0) return;
    const double values[4] = {a, b, 0, 0};
    Shader_Set_Uniform_F(handle, 2, values);
}

// A sampler parameter names a sprite: frame 0's page bound to its stage.
void BindSampler(const EffectParameter& p, const ParamUniforms& u, const RValue& value) {
    const int32_t index = RValue_ToInt32(&value);
    CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    if (!sprite || sprite->m_kind != 0 || u.handle < 0) return;
    const TPE* entry = sprite->GetTPE(0);
    if (!entry) return;
    // Vertices already batched must be drawn with the texture they were queued for, before the
    // stage changes.
    Graphics::Flush();
    GR_Texture_Set_Stage(u.handle, entry->texture);
    // These are the sprite's own sizes, not those of the texture page that holds its frame.
    SetPair(u.dimensions, sprite->m_width, sprite->m_height);
    SetPair(u.texelSize, Inverse(sprite->m_width), Inverse(sprite->m_height));
    g_States.SetSamplerState(u.handle, SS_ADDRESSU, p.repeat ? 0 : 1);
    g_States.SetSamplerState(u.handle, SS_ADDRESSV, p.repeat ? 0 : 1);
    g_States.SetSamplerState(u.handle, SS_MAGFILTER, p.filter ? 1 : 0);
    g_States.SetSamplerState(u.handle, SS_MINFILTER, p.filter ? 1 : 0);
}

void SetParameterUniforms(FilterHost* host) {
    const std::vector<EffectParameter>& parameters = host->m_pDefinition->parameters;
    // m_params is empty until ResolveUniforms has succeeded; the second bound then skips all
    // parameters instead of reading past its end.
    for (size_t i = 0; i < parameters.size() && i < host->m_params.size(); ++i) {
        const EffectParameter& p = parameters[i];
        const ParamUniforms& u = host->m_params[i];
        RValue* member = p.name.empty() ? nullptr : EffectsManager_FindMember(host, p.name.c_str());
        if (!member) continue;
        if (p.type == EffectParamType::Sampler) {
            BindSampler(p, u, *member);
            continue;
        }
        if (u.handle < 0) continue;
        // Int and bool parameters both take the integer path, so a true value is sent as integer
        // 1.
        const bool real = p.type == EffectParamType::Float;
        if (member->Kind() == VALUE_ARRAY) {
            const int32_t count = Array_Length(member->pArray);
            std::vector<float> floats;
            std::vector<int32_t> ints;
            for (int32_t k = 0; k < count; ++k) {
                const RValue* element = Array_ElementAt(member->pArray, k);
                if (real) floats.push_back(float(RValue_ToReal(element)));
                else ints.push_back(RValue_ToInt32(element));
            }
            if (real) Shader_Set_Uniform_F_Array(u.handle, count, floats.data());
            else Shader_Set_Uniform_I_Array(u.handle, count, ints.data());
            continue;
        }
        const double values[4] = {RValue_ToReal(member), 0, 0, 0};
        if (real) Shader_Set_Uniform_F(u.handle, 1, values);
        else Shader_Set_Uniform_I(u.handle, 1, values);
    }
}

// The handles are looked up once the shader is made (at its first use,
// which may come after the host).
void ResolveUniforms(FilterHost* host, const Shader* shader) {
    // While the shader has no native index m_resolved stays false, and the next layer_end tries
    // again.
    if (host->m_resolved || shader->nativeIndex < 0) return;
    host->m_resolved = true;
    host->m_time = Shader_Get_Uniform(shader, "kx_vTime");
    host->m_pTime = Shader_Get_Uniform(shader, "kx_pTime");
    host->m_dimensions = Shader_Get_Uniform(shader, "kx_pSurfaceDimensions");
    host->m_texelSize = Shader_Get_Uniform(shader, "kx_pSurfaceTexelSize");
    host->m_camOffset = Shader_Get_Uniform(shader, "kx_pCamOffset");
    host->m_preMultiply = Shader_Get_Uniform(shader, "kx_pPreMultiplyAlpha");
    for (const EffectParameter& p : host->m_pDefinition->parameters) {
        ParamUniforms u;
        if (p.type == EffectParamType::Sampler) {
            // A sampler named "noise" also looks up "noiseDimensions" and "noiseTexelSize".
            u.handle = Shader_Get_Sampler_Index(shader, p.name.c_str());
            u.dimensions = Shader_Get_Uniform(shader, (p.name + "Dimensions").c_str());
            u.texelSize = Shader_Get_Uniform(shader, (p.name + "TexelSize").c_str());
        } else {
            u.handle = Shader_Get_Uniform(shader, p.name.c_str());
        }
        // Pushed even when nothing was found, because SetParameterUniforms pairs handles with
        // parameters by index.
        host->m_params.push_back(u);
    }
}

void LayerBegin(RValue&, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = HostOf(self);
    if (!host || !InDrawEvent() || !SingleLayer(host)) return;
    int32_t width = 0, height = 0;
    TargetSize(width, height);
    if (width < 1 || height < 1) return;
    const int32_t surface = EffectsManager_TakeSurface(width, height);
    if (surface < 0) return;
    // Matrices and viewport are read before the target changes, since binding a surface replaces
    // them.
    SaveMatrices(host);
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    if (!GR_Surface_Set_Target(0, surface)) {
        EffectsManager_ReturnSurface(surface);
        return;
    }
    host->m_tempSurface = surface;
    // Transparent black, so that only what the layer draws adds coverage.
    Graphics::Clear(0x00000000u, 1.0f, 0, 7);
    // Binding the surface gave it a view of its own; the layer draws as it
    // would have into the target it replaces.
    GR_Set_Viewport(vx, vy, vw, vh);
    RestoreMatrices(host->m_world, host->m_view, host->m_projection);
    // Reached only once the capture surface is bound, so an open capture stands for exactly one
    // push, which layer_end pops.
    g_States.PushStates();
    // The layer's coverage accumulates in the surface's alpha, so the
    // surface holds the layer premultiplied.
    if (g_States.GetRenderState(RS_SEPARATEALPHABLENDENABLE) == 0 &&
        g_States.GetRenderState(RS_SRCBLEND) == kBlendSrcAlpha &&
        g_States.GetRenderState(RS_DESTBLEND) == kBlendInvSrcAlpha) {
        // Alpha becomes source × (1 - stored) + stored. Two white draws at alpha 0.5 store 0.5,
        // then 0.5 × 0.5 + 0.5 = 0.75, and the colour also reaches 0.75. With the colour factors
        // used for alpha, the first draw would store only 0.25. Any other blend mode is left as it
        // was set.
        g_States.SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
        g_States.SetRenderState(RS_SRCBLENDALPHA, kBlendInvDestAlpha);
        g_States.SetRenderState(RS_DESTBLENDALPHA, kBlendOne);
    }
}

void LayerEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = HostOf(self);
    if (!host || !InDrawEvent()) return;
    // In single-layer mode this is the capture surface bound by layer_begin; otherwise it is the
    // target holding everything drawn so far.
    const int32_t source = GR_Surface_Get_Target_Ext(0);
    if (source < 0 || !GR_Surface_Exists(source)) return;
    const int32_t width = GR_Surface_Get_Width(source), height = GR_Surface_Get_Height(source);
    // Taken from the open capture rather than the flag, so a script that changes the flag in
    // between still has its target and states unwound.
    const bool single = host->m_tempSurface >= 0;
    int32_t extra = -1;
    if (single) {
        // The layer's last batched vertices must land in the capture surface under its blend
        // states, so the flush precedes both the pop and the target reset.
        Graphics::Flush();
        g_States.PopStates(false);
        GR_Surface_Reset_Target();
        RestoreMatrices(host->m_world, host->m_view, host->m_projection);
    } else {
        // The target cannot be read and written at once: it is filtered into this second surface,
        // then copied back.
        extra = EffectsManager_TakeSurface(width, height);
        if (extra < 0) return;
    }

    // Everything changed from here on is recorded first and put back at the end, so later layers
    // draw as if no filter had run.
    const int32_t previousShader = GR_Shader_Current();
    Graphics::Flush();
    g_States.PushStates();
    Matrix world, view, projection;
    Graphics::GetMatrix(MATRIX_WORLD, world);
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    const float depth = GR_Draw_Get_Depth();
    float viewX = 0, viewY = 0;
    if (CCamera* camera = g_CameraManager.GetCurrentCamera()) viewX = camera->GetViewX(), viewY = camera->GetViewY();

    if (!single) GR_Surface_Set_Target(0, extra);

    Shader* shader = Shader_Get(host->m_shaderIndex);
    Shader_Set_Current(shader);
    Shader_Apply_Current();
    // Follows Shader_Apply_Current because that first use is what may make the shader and its
    // handles available.
    if (shader) ResolveUniforms(host, shader);
    g_States.SetRenderState(RS_ZTESTENABLE, 0);
    g_States.SetRenderState(RS_ZWRITEENABLE, 0);
    // The extra surface is not cleared here; with blending off, the filtered pixels overwrite its
    // old contents, alpha included.
    g_States.SetRenderState(RS_BLENDENABLE, 0);
    g_States.SetRenderState(RS_COLORWRITEENABLE, 0xF);
    g_States.SetRenderState(RS_CULLMODE, 0);
    SetIdentityMatrices();

    // 1,500,000 microseconds become 1.5 seconds.
    const double seconds = double(host->m_elapsed) / 1e6;
    const double time[4] = {seconds, 0, 0, 0};
    if (host->m_time >= 0) Shader_Set_Uniform_F(host->m_time, 1, time);
    if (host->m_pTime >= 0) Shader_Set_Uniform_F(host->m_pTime, 1, time);
    SetPair(host->m_dimensions, width < 1 ? 0 : width, height < 1 ? 0 : height);
    SetPair(host->m_texelSize, Inverse(width), Inverse(height));
    SetPair(host->m_camOffset, viewX, viewY);
    // Tells the shader whether its source colours are already multiplied by alpha: 1 for a
    // captured layer, 0 for the full target.
    const double premultiplied[4] = {single ? 1.0 : 0.0, 0, 0, 0};
    if (host->m_preMultiply >= 0) Shader_Set_Uniform_F(host->m_preMultiply, 1, premultiplied);
    SetParameterUniforms(host);

    if (single) {
        // The capture is premultiplied, so its colour is added unscaled. White at half coverage is
        // stored as 0.5; over a target of 0.4 it gives 0.5 + 0.4 × 0.5 = 0.7. Scaling by source
        // alpha again would give 0.45 and darken soft edges.
        g_States.SetRenderState(RS_BLENDENABLE, 1);
        g_States.SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
        g_States.SetRenderState(RS_SRCBLEND, kBlendOne);
        g_States.SetRenderState(RS_DESTBLEND, kBlendInvSrcAlpha);
    }
    DrawCovering(source, width, height);

    if (single) {
        // Handed back only after DrawCovering has flushed, when no pending draw still reads it.
        EffectsManager_ReturnSurface(host->m_tempSurface);
        host->m_tempSurface = -1;
    } else {
        GR_Surface_Reset_Target();
        // The copy back runs without the filter's shader, which would otherwise be applied twice.
        Shader_Set_Current(nullptr);
        Shader_Apply_Current();
        SetIdentityMatrices();
        // Blending is still off: the filtered copy replaces the target.
        DrawCovering(extra, width, height);
        EffectsManager_ReturnSurface(extra);
    }

    g_States.PopStates(true);
    if (previousShader >= 0) GR_Shader_Set(previousShader);
    else {
        Shader_Set_Current(nullptr);
        Shader_Apply_Current();
    }
    GR_Draw_Set_Depth(depth);
    RestoreMatrices(world, view, projection);
}

// The first call only records the start, so time begins at 0. Later calls measure from that start
// instead of adding up steps: a start at 5,000,000 and a call at 5,016,667 give 16,667.
void Step(RValue&, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = HostOf(self);
    if (!host) return;
    const int64_t now = Timing_Now();
    if (host->m_start < 0) host->m_start = now;
    else host->m_elapsed = now - host->m_start;
}

// Only drops the id; room_end is the callback that hands an open capture back to the pool.
void ForgetSurface(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = HostOf(self)) host->m_tempSurface = -1;
}

// Nothing to prepare: surfaces are taken while drawing and uniforms are resolved in layer_end.
void RoomStart(RValue&, CInstance*, CInstance*, int, RValue*) {}

void RoomEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = HostOf(self);
    if (!host || host->m_tempSurface < 0) return;
    EffectsManager_ReturnSurface(host->m_tempSurface);
    host->m_tempSurface = -1;
}

struct HostMethod {
    const char* name;
    NativeBuiltinFn function;
    int argc;
};
// Names under which EffectsManager_CallHostMethod finds the callbacks. The one argument declared
// for layer_begin and layer_end is not read by either.
const HostMethod kMethods[] = {
    {"cleanup", ForgetSurface, 0},   {"@@Dispose@@", ForgetSurface, 0}, {"step", Step, 0},
    {"layer_begin", LayerBegin, 1},  {"layer_end", LayerEnd, 1},        {"room_start", RoomStart, 0},
    {"room_end", RoomEnd, 0},
};

}  // namespace

// Gives null without a shader or definition. Parameter members are not filled in here, and a
// parameter without a member leaves its uniform untouched.
QVObjectBase* FilterHost_Create(const EffectDefinition* definition, int32_t shaderIndex) {
    if (!Shader_Get(shaderIndex) || !definition) return nullptr;
    auto* host = new FilterHost(definition, shaderIndex);
    // Creating the function objects below allocates, and nothing else refers to the new host yet,
    // so it is kept as a root until it is returned.
    GCRootsScope keep(host);
    for (const HostMethod& m : kMethods)
        host->SetMemberObject(m.name, JS_NewNativeFunction(m.function, m.argc, false), MEMBER_WRITABLE);
    return host;
}
