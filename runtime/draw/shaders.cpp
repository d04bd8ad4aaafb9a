// Shaders from scripts: requests, uniform writes and texture stages, each
// checked before it reaches the back end.
#include "runtime/draw/shaders.h"

#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"

namespace {

// Passes shader, uniform and texture requests on to the Shader_ and Graphics:: calls once their
// indices and counts are checked. Selecting a shader records a request and then applies it if one
// is pending. The uniform setters neither flush nor apply, so GR_Shader_Prepare_Uniform_Write has
// to run before them, as Fast_ShaderSetUniformF does. Stage binding and the texel queries resolve
// handles the same way, but only binding asks for a load.
const char kIllegalHandle[] = "Illegal shader handle";

// Truncation toward zero that stays defined for NaN and values beyond int32.
void TruncateAll(int32_t n, const double* in, double* out) {
    // The truncated value stays a double, so -2.7 becomes -2.0, because Shader_Set_Uniform_I is
    // handed doubles.
    for (int32_t i = 0; i < n; ++i) out[i] = double(Real_ToInt32(in[i]));
}

// A texture of the table that is loaded now (a stand-by image borrowed while
// it loads does not count).
GRTexture* LoadedTexture(int64_t handle) {
    int32_t index = GR_Texture_Handle_Index(handle);
    GRTexture* record = index >= 0 ? GR_Texture_Find(index) : nullptr;
    return record && record->native && !record->borrowed ? record : nullptr;
}

}  // namespace

Shader* GR_Shader_Checked(int32_t index) {
    Shader* shader = Shader_Get(index);
    if (!shader) Error_ReportText(kIllegalHandle);
    return shader;
}

void GR_Shader_Set(int32_t index) {
    Shader* shader = nullptr;
    if (index != -1) {
        shader = GR_Shader_Checked(index);
        // A bad index leaves before Shader_Set_Current, so the earlier request stands.
        if (!shader) return;
    }
    Shader_Set_Current(shader);
    if (Shader_Pending()) Shader_Apply_Current();
}

void GR_Shader_Reset() {
    Graphics::Flush();
    Shader_Set_Current(nullptr);
    if (Shader_Pending()) Shader_Apply_Current();
}

int32_t GR_Shader_Current() {
    const Shader* requested = Shader_Requested();
    return requested ? requested->index : -1;
}

void GR_Shader_Prepare_Uniform_Write() {
    Graphics::Flush();
    if (Shader_Pending()) Shader_Apply_Current();
}

bool GR_Shader_Set_Uniform_F(int32_t handle, int32_t n, const double* values) {
    if (n < 1) return false;
    return Shader_Set_Uniform_F(handle, n > 4 ? 4 : n, values);
}

bool GR_Shader_Set_Uniform_I(int32_t handle, int32_t n, const double* values) {
    if (n < 1) return false;
    // The clamp has to come before TruncateAll: truncated holds four doubles, and n = 6 would
    // write past its end.
    if (n > 4) n = 4;
    double truncated[4];
    TruncateAll(n, values, truncated);
    return Shader_Set_Uniform_I(handle, n, truncated);
}

bool GR_Shader_Set_Uniform_F_Array(int32_t handle, int32_t count, const float* values) {
    // There is no upper limit on count here, unlike the four of the plain setters, so the caller's
    // buffer must cover it.
    return count > 0 && Shader_Set_Uniform_F_Array(handle, count, values);
}

bool GR_Shader_Set_Uniform_I_Array(int32_t handle, int32_t count, const int32_t* values) {
    return count > 0 && Shader_Set_Uniform_I_Array(handle, count, values);
}

bool GR_Shader_Set_Uniform_Matrix(int32_t handle, int32_t n, const float* values) {
    return n > 0 && Shader_Set_Uniform_Matrix(handle, n, values);
}

int32_t GR_Texture_Handle_Index(int64_t handle) {
    return GR_Texture_ResolveHandle(handle, nullptr);
}

void GR_Texture_Set_Stage(int32_t stage, int64_t texture) {
    // The flush precedes the stage check, so even a call with stage -1 ends the current batch.
    Graphics::Flush();
    if (stage < 0 || stage >= kShaderTextureStages) return;
    int32_t index = GR_Texture_Handle_Index(texture);
    NativeTexture* native = nullptr;
    if (index >= 0 && GR_Texture_Ensure_Loaded(index, false, false, false, true)) native = GR_Texture_Get_Native(index);
    Graphics::SetTexture(stage, native);
}

float GR_Texture_Get_Texel_Width(int64_t texture) {
    // Looks without loading: the answer stays 1 until something else, such as
    // GR_Texture_Set_Stage, has loaded the texture.
    GRTexture* record = LoadedTexture(texture);
    return record ? record->texelWidth : 1.0f;
}

float GR_Texture_Get_Texel_Height(int64_t texture) {
    GRTexture* record = LoadedTexture(texture);
    return record ? record->texelHeight : 1.0f;
}

void Fast_ShaderSet(int32_t index) { GR_Shader_Set(index); }

void Fast_ShaderSetUniformF(int32_t argc, const double* values) {
    GR_Shader_Prepare_Uniform_Write();
    // With argc = 3, n is 2 and values[1] and values[2] are written. Below 2 there is no value to
    // write, though the flush and apply above have already happened.
    if (argc >= 2) GR_Shader_Set_Uniform_F(Real_ToInt32(values[0]), argc - 1, values + 1);
}
