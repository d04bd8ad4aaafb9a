// The shader table and the current shader. Scripts request a shader; the
// request is coalesced until it is applied, and applying it flushes the batch
// first so vertices already batched keep the shader they were made for.
#include <cstring>
#include <memory>

#include "platform/gpu.h"
#include "runtime/core/error_report.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/lights.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"

namespace {

// Holds the shader records by index and moves a chosen shader from requested to bound. SHDR_Load
// fills the table without compiling, and Shader_Get compiles a record when it is first asked for
// and the device is ready. Shader_Set_Current just notes the request; Shader_Apply_Current
// flushes, binds it and writes the matrices and lights. The batch reaches the bound shader through
// the three functions set by Shader_Install, and PrepareDraw uploads the changed uniforms for each
// draw.
std::vector<std::unique_ptr<Shader>> g_shaders;
Shader* g_requested = nullptr;
Shader* g_bound = nullptr;
bool g_pending = false;


void SetBuiltin(const Shader* shader, ShaderBuiltinUniform which, const float* values, int32_t count) {
    // The handle is the given shader's, but the write lands in the bound one, so shader has to be
    // g_bound.
    int32_t handle = shader->builtinUniforms[which];
    if (handle >= 0) NativeShader_SetUniformData(handle, values, 4 * count);
}

// The matrices and lights a shader gets each time it becomes current.
void UploadBuiltins(const Shader* shader) {
    const TransformBlock& t = Graphics::CurrentTransform();
    int32_t matrices = shader->builtinUniforms[SHADER_UNIFORM_MATRICES];
    // Copies 320 bytes from the start of view, which relies on the block's five matrices lying one
    // after another in the order kx_Matrices declares.
    if (matrices >= 0) NativeShader_SetUniformData(matrices, &t.view.m[0], 5 * 64);
    const ShaderLightState& l = Light_ShaderState();
    float ambient[4];
    // The lowest byte is the first component: an ambient of 0x000080FF gives 1.0, about 0.502, 0
    // and 0.
    for (int i = 0; i < 4; ++i) ambient[i] = float((l.ambient >> (8 * i)) & 0xFF) / 255.0f;
    SetBuiltin(shader, SHADER_UNIFORM_AMBIENT_COLOUR, ambient, 4);
    SetBuiltin(shader, SHADER_UNIFORM_LIGHTS_DIRECTION, &l.direction[0][0], 32);
    float colours[8][4];
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 4; ++c) colours[i][c] = l.colour[i][c] * l.enabled[i];
    SetBuiltin(shader, SHADER_UNIFORM_LIGHTS_COLOUR, &colours[0][0], 32);
    SetBuiltin(shader, SHADER_UNIFORM_LIGHTS_POSRANGE, &l.posRange[0][0], 32);
    int32_t lighting = shader->builtinUniforms[SHADER_UNIFORM_LIGHTING_ENABLED];
    if (lighting >= 0) {
        int32_t on = l.lighting ? 1 : 0;
        NativeShader_SetUniformData(lighting, &on, 4);
    }
}

// The batch's view of the bound shader.
bool BoundIsCompiled() { return g_bound && g_bound->nativeIndex >= 0; }

void GiveMatrices(const void* block) {
    // The block must be a TransformBlock, as the cast does not check it.
    if (!BoundIsCompiled()) return;
    int32_t matrices = g_bound->builtinUniforms[SHADER_UNIFORM_MATRICES];
    if (matrices >= 0) NativeShader_SetUniformData(matrices, &static_cast<const TransformBlock*>(block)->view.m[0], 5 * 64);
}

PlatGpuProgram* PrepareDraw(int32_t layout, const PlatGpuVertexElement** elements, int32_t* count) {
    *elements = nullptr;
    *count = 0;
    if (!BoundIsCompiled()) return nullptr;
    *elements = NativeShader_GetInputLayout(g_bound->nativeIndex, layout, count);
    NativeShader_ApplyConstantBuffers(g_bound->nativeIndex);
    return NativeShader_Program(g_bound->nativeIndex);
}

void CreateNative(Shader* shader) {
    // Cleared before the attempt, so a pair that fails is not compiled again at each Shader_Get.
    shader->awaitingDevice = false;
    if (!Graphics::CreateShader(shader) && !shader->hasError) {
        Log_Debug("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", shader->name);
        shader->hasError = true;
        shader->errorText = "Invalid shader";
    }
}

}  // namespace

bool SHDR_Load(const std::vector<ShaderRecordSource>& records) {
    // Runs first because the new indexes count up from an empty table.
    Shader_FreeAll();
    for (const ShaderRecordSource& source : records) {
        if (!source.present) continue;
        auto shader = std::make_unique<Shader>();
        shader->index = int32_t(g_shaders.size());
        shader->name = source.name ? source.name : "";
        shader->type = int32_t(source.type);
        // The texts are not copied here, and they are read again when the shader is compiled, so
        // the game data has to stay loaded until then.
        shader->vertexSource = source.vertex;
        shader->pixelSource = source.pixel;
        shader->attributes = source.attributes;
        // Compiled at its first use (Shader_Get), not here: a game's shaders
        // would otherwise all cost the driver's compile before its first frame.
        shader->awaitingDevice = true;
        g_shaders.push_back(std::move(shader));
    }
    return true;
}

void Shader_FreeAll() {
    // Both point into g_shaders and would dangle once it is cleared.
    g_requested = g_bound = nullptr;
    g_pending = false;
    g_shaders.clear();
    NativeShader_FreeAll();
}

int32_t Shader_Count() { return int32_t(g_shaders.size()); }

int32_t Shader_Find(const char* name) {
    if (!name) return -1;
    for (const auto& shader : g_shaders)
        if (std::strcmp(shader->name, name) == 0) return shader->index;
    return -1;
}

Shader* Shader_Get(int32_t index) {
    if (index < 0 || index >= int32_t(g_shaders.size())) return nullptr;
    Shader* shader = g_shaders[size_t(index)].get();
    // Until the device is ready the record is returned uncompiled, with nativeIndex -1, and a
    // later call tries again. Shader_Exists and Shader_Get_Name come through here too and can set
    // off the compile.
    if (shader->awaitingDevice && PlatGpu_Ready()) CreateNative(shader);
    return shader;
}

bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

const char* Shader_Get_Name(int32_t index) {
    Shader* shader = Shader_Get(index);
    return shader ? shader->name : "<undefined>";
}

void Shader_Set_Current(Shader* shader) {
    if (shader == g_requested) return;
    g_requested = shader;
    // Asking for B and then again for A while A is bound leaves nothing pending, so the batch need
    // not be broken. Null stands for the default shader.
    g_pending = shader != g_bound;
}

Shader* Shader_Requested() { return g_requested; }
Shader* Shader_Bound() { return g_bound; }
bool Shader_Pending() { return g_pending; }

bool Shader_Apply_Current() {
    // Must come before g_bound changes, since PrepareDraw reads g_bound for the vertices still
    // waiting.
    Graphics::Flush();
    g_bound = g_requested;
    g_pending = false;
    if (!g_bound) return false;
    // The new binding is already recorded when the error is raised, so the failed request no
    // longer counts as pending.
    Shader_ReportCompileError(g_bound);
    if (g_bound->nativeIndex < 0) return false;
    UploadBuiltins(g_bound);
    return true;
}

void Shader_ReportCompileError(const Shader* shader) {
    if (!shader || !shader->hasError) return;
    g_GraphicsServices.shaderError(shader->name, int32_t(shader->errorStage), shader->errorText.c_str());
}

void Graphics_RaiseShaderError(const char*, int32_t, const char* text) {
    Error_ReportText(text);
}

void Shader_Install() {
    UserShaderServices& shaders = g_UserShaderServices;
    // All three look at g_bound, so a shader that is only requested does not affect the batch's
    // draws.
    shaders.prepareDraw = PrepareDraw;
    shaders.isCurrent = BoundIsCompiled;
    shaders.setMatrices = GiveMatrices;
}
