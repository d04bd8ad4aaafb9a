// Native shaders: a linked GLSL program with CPU copies of its uniforms, its
// samplers on fixed stages, its vertex inputs and a cache of the vertex
// elements each layout gives it.
//
// Invariant: a uniform's bytes live in its native shader's data block at a
// fixed offset for the life of the run, device loss included, so a handle
// taken once stays good and values set once are uploaded again after a relink.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gpu.h"
#include "runtime/core/error_report.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/script/console_log.h"

namespace {

// Links a shader record's source pair into a GPU program and keeps what a draw with it needs.
// Graphics::CreateShader links the pair, Reflect turns the program's reflection into uniform,
// sampler and input lists, and the record keeps just an index into g_native. The setters go
// through SetUniformData into the bound shader's data block and mark the uniform dirty;
// NativeShader_ApplyConstantBuffers later uploads what is dirty. NativeShader_GetInputLayout
// matches the inputs to a vertex layout and caches the answer. On device loss
// NativeShader_ReleaseAll has to run before NativeShader_RecreateAll, which skips shaders that
// still hold a program.
constexpr int32_t kMaxReflected = 256;
constexpr int32_t kMaxInputElements = 32;
constexpr int32_t kSamplerStages = 8;
const char kBaseTextureName[] = "kx_BaseTexture";

struct ShaderUniform {
    std::string name;
    int32_t location = -1;
    PlatGpuUniformKind kind = PlatGpuUniformKind::Float;
    // An elements of 0 counts as one element in the size and upload sums, and SetUniformData does
    // not treat such a uniform as an array.
    int32_t columns = 1, rows = 1, elements = 0;
    // An offset and not a pointer, because the data block grows while Reflect adds uniforms and
    // may move in memory.
    int32_t offset = 0, size = 0;  // bytes in the data block
    bool dirty = true;
};

struct ShaderSampler {
    std::string name;
    // Stays -1 once the stages run out; such a sampler gets no stage in the program, and
    // FindSampler answers -1 for it even though the name matches.
    int32_t slot = -1;  // the texture stage
    int32_t location = -1;
};

struct ShaderInput {
    int32_t usage = 0;
    int32_t semanticIndex = 0;
    int32_t location = 0;
};

struct InputLayoutEntry {
    int32_t layout = 0;
    // Entries that failed are cached too, so a layout that cannot feed the shader is worked out
    // once and not again until the cache is cleared.
    bool valid = false;
    std::vector<PlatGpuVertexElement> elements;
};

struct NativeShader {
    // Copies: a lost device relinks every program long after the shader's
    // record (whose texts may belong to a game image since unloaded) is gone.
    std::string vertexSource;
    std::string pixelSource;
    PlatGpuProgram* program = nullptr;
    std::vector<uint8_t> data;
    std::vector<ShaderUniform> uniforms;
    std::vector<ShaderSampler> samplers;
    std::vector<ShaderInput> inputs;
    std::vector<InputLayoutEntry> layouts;
    int32_t lastLayout = -1;
};

// Shader records refer to entries by position, so entries are added at the end and removed only
// all together, in NativeShader_FreeAll.
std::vector<std::unique_ptr<NativeShader>> g_native;

// Usage numbers of the vertex formats, by the name an input carries after "in_".
struct InputUse {
    const char* name;
    int32_t usage;
};
const InputUse kInputUses[] = {
    {"POSITION", 1},     {"COLOR", 2},        {"COLOUR", 2},   {"NORMAL", 3},      {"TEXCOORD", 4},
    {"TEXTURECOORD", 4}, {"BLENDWEIGHT", 5},  {"BLENDINDICES", 6}, {"PSIZE", 7},   {"TANGENT", 8},
    {"BINORMAL", 9},     {"TESSFACTOR", 10},  {"POSITIONT", 11}, {"FOG", 12},
};

// "in_TextureCoord1" -> usage 4, index 1; an unknown use reads as a texture coordinate.
ShaderInput InputOf(const char* attribute, int32_t location) {
    // The "in_" prefix is optional and the use is matched without regard to case, so "in_Colour"
    // and "COLOR" both give usage 2, index 0.
    ShaderInput input;
    input.location = location;
    std::string name = std::strncmp(attribute, "in_", 3) == 0 ? attribute + 3 : attribute;
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    // At most three digits are converted, which keeps std::stoi within range. A longer number is
    // still cut off the name below, but the index stays 0.
    if (digits < name.size() && name.size() - digits < 4) input.semanticIndex = std::stoi(name.substr(digits));
    name.resize(digits);
    input.usage = 4;
    for (const InputUse& use : kInputUses)
        if (strcasecmp(name.c_str(), use.name) == 0) input.usage = use.usage;
    return input;
}

// Reads the linked program's uniforms, samplers and inputs into lists whose
// order is the reflection's; on a relink the existing lists are matched by
// name so every handle keeps its place.
void Reflect(NativeShader& native, bool first) {
    auto infos = std::make_unique<PlatGpuUniformInfo[]>(kMaxReflected);
    int32_t count = PlatGpu_ProgramUniforms(native.program, infos.get(), kMaxReflected);
    // The loops below read infos up to count, so a count above the array's length has to be
    // brought down to it.
    if (count > kMaxReflected) count = kMaxReflected;
    if (first) {
        // Stage 0 is kept for the base texture wherever it stands in the list; the others take 1
        // to 7 in reflection order. With samplers A, kx_BaseTexture, B the stages are 1, 0, 2.
        int32_t nextStage = 1;
        for (int32_t i = 0; i < count; ++i) {
            const PlatGpuUniformInfo& info = infos[i];
            if (info.kind == PlatGpuUniformKind::Sampler) {
                ShaderSampler sampler;
                sampler.name = info.name;
                sampler.location = info.location;
                if (sampler.name == kBaseTextureName)
                    sampler.slot = 0;
                else if (nextStage < kSamplerStages)
                    sampler.slot = nextStage++;
                native.samplers.push_back(sampler);
                continue;
            }
            ShaderUniform uniform;
            uniform.name = info.name;
            uniform.location = info.location;
            uniform.kind = info.kind;
            uniform.columns = info.columns;
            uniform.rows = info.rows;
            uniform.elements = info.elements;
            uniform.offset = int32_t(native.data.size());
            // Four bytes per component: a mat4[5] takes 4 * 4 * 4 * 5 = 320 bytes, a lone vec3 4 *
            // 3 * 1 * 1 = 12.
            uniform.size = 4 * info.columns * info.rows * (info.elements > 0 ? info.elements : 1);
            // The new bytes are zero and the uniform starts dirty, so one that nobody sets is
            // uploaded as zero before the first draw.
            native.data.resize(native.data.size() + size_t(uniform.size));
            native.uniforms.push_back(uniform);
        }
        auto attribs = std::make_unique<PlatGpuAttribInfo[]>(kMaxInputElements);
        int32_t inputs = PlatGpu_ProgramAttribs(native.program, attribs.get(), kMaxInputElements);
        for (int32_t i = 0; i < inputs && i < kMaxInputElements; ++i)
            native.inputs.push_back(InputOf(attribs[i].name, attribs[i].location));
    } else {
        // Only the location is taken from the new program; offset, size and bytes stay as they
        // were. A name the program no longer reports is left at -1. All are marked dirty because
        // the new program has received none of the values.
        for (ShaderUniform& uniform : native.uniforms) {
            uniform.location = -1;
            for (int32_t i = 0; i < count; ++i)
                if (uniform.name == infos[i].name) uniform.location = infos[i].location;
            uniform.dirty = true;
        }
        for (ShaderSampler& sampler : native.samplers) {
            sampler.location = -1;
            for (int32_t i = 0; i < count; ++i)
                if (sampler.name == infos[i].name) sampler.location = infos[i].location;
        }
    }
    // Runs after the first link and after each relink, since the stage numbers are stored in the
    // program itself and a new one lacks them.
    for (const ShaderSampler& sampler : native.samplers) {
        if (sampler.slot < 0) continue;
        int32_t stage = sampler.slot;
        PlatGpu_SetProgramUniform(native.program, sampler.location, PlatGpuUniformKind::Sampler, 1, 1, 1, &stage);
    }
}

NativeShader* NativeAt(int32_t index) {
    // An index of -1, which a record has before or without a successful compile, gives null here,
    // so callers need only test the pointer.
    return index >= 0 && index < int32_t(g_native.size()) ? g_native[size_t(index)].get() : nullptr;
}

NativeShader* CurrentNative() {
    // Takes the bound shader, not the requested one: a value set between Shader_Set_Current and
    // Shader_Apply_Current goes to the shader that was bound before.
    Shader* bound = Shader_Bound();
    return bound ? NativeAt(bound->nativeIndex) : nullptr;
}

// First uniform named name, or "_" + name.
int32_t FindUniform(const NativeShader& native, const char* name) {
    // The first match in list order wins, so if "_tint" is listed before "tint", a search for
    // "tint" returns the handle of "_tint".
    for (size_t i = 0; i < native.uniforms.size(); ++i) {
        const std::string& n = native.uniforms[i].name;
        if (n == name || (n.size() > 1 && n[0] == '_' && n.compare(1, std::string::npos, name) == 0))
            return int32_t(i);
    }
    return -1;
}

// First sampler named name, or "sampler__" + name; its stage.
int32_t FindSampler(const NativeShader& native, const char* name) {
    static const std::string kPrefix = "sampler__";
    for (const ShaderSampler& sampler : native.samplers) {
        const std::string& n = sampler.name;
        if (n == name || (n.compare(0, kPrefix.size(), kPrefix) == 0 && n.compare(kPrefix.size(), std::string::npos, name) == 0))
            return sampler.slot;
    }
    return -1;
}

// Writes c bytes into the uniform of the current shader. An array of vectors
// must be given whole elements and no more than it holds; anything else is
// cut to the uniform's size.
bool SetUniformData(int32_t handle, const void* bytes, int32_t c) {
    NativeShader* native = CurrentNative();
    if (!native || handle < 0 || handle >= int32_t(native->uniforms.size())) return false;
    ShaderUniform& u = native->uniforms[size_t(handle)];
    // Applies to arrays of one to three components per element. For a float[8], 32 bytes in size,
    // a write of 36 bytes is refused and leaves the old values in place. Arrays of four-component
    // vectors and matrices skip this test and are cut below instead.
    if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
        int32_t n = c / (4 * u.columns);
        if (n == 0) {
            Log_Runner("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        if (c > u.size) {
            Log_Runner("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
    }
    // The cut keeps a write inside its own uniform, as the next one's bytes follow directly. The
    // lights are written as 128 bytes; if the compiler kept three of the eight vec4 elements, the
    // size is 48 and just the first 48 bytes are copied.
    int32_t copy = c < u.size ? c : u.size;
    if (copy > 0) std::memcpy(native->data.data() + u.offset, bytes, size_t(copy));
    u.dirty = true;
    return true;
}

// Counts single values, not elements: a vec4[8] holds 1 * 4 * 8 = 32. False means there is no such
// uniform in the bound shader. Too large a count is reported, and if the report returns, the
// answer is still true and SetUniformData refuses or cuts the data.
bool ArrayFits(int32_t handle, int32_t count, const char* message) {
    NativeShader* native = CurrentNative();
    if (!native || handle < 0 || handle >= int32_t(native->uniforms.size())) return false;
    const ShaderUniform& u = native->uniforms[size_t(handle)];
    if (count > u.rows * u.columns * (u.elements > 0 ? u.elements : 1)) Error_ReportText(message);
    return true;
}

// Both out parameters may be null, as in a relink. When linking fails, native.program stays null,
// the log text or a fixed one becomes the error, and the stage is 1 for the fragment source and 0
// for everything else.
bool Link(NativeShader& native, std::string* error, int32_t* failedStage) {
    char log[2048] = {};
    native.program = PlatGpu_CreateProgram(native.vertexSource.c_str(), native.pixelSource.c_str(), log, int32_t(sizeof log));
    if (native.program) return true;
    if (error) *error = log[0] ? log : "Shader failed to compile";
    if (failedStage) *failedStage = PlatGpu_LastProgramFailure() == 1 ? 1 : 0;
    return false;
}

}  // namespace

namespace Graphics {

bool CreateShader(Shader* shader) {
    shader->nativeIndex = -1;
    const char* v = shader->vertexSource;
    const char* p = shader->pixelSource;
    if (!v || !p) {
        // A packer that could not make one stage stores the reason in the other.
        if (v || p) {
            shader->hasError = true;
            shader->errorText = v ? v : p;
            shader->errorStage = v ? ShaderStage::Vertex : ShaderStage::Pixel;
        }
        return false;
    }
    auto native = std::make_unique<NativeShader>();
    native->vertexSource = v;
    native->pixelSource = p;
    std::string error;
    int32_t stage = 0;
    // The native shader joins g_native only after a successful link, so a failed pair takes no
    // index there and its record keeps nativeIndex -1.
    if (!Link(*native, &error, &stage)) {
        shader->hasError = true;
        shader->errorText = error;
        shader->errorStage = stage == 1 ? ShaderStage::Pixel : ShaderStage::Vertex;
        return false;
    }
    Reflect(*native, true);
    g_native.push_back(std::move(native));
    // Has to be set before the lookups below, because they find the native shader through the
    // record's nativeIndex.
    shader->nativeIndex = int32_t(g_native.size()) - 1;
    shader->baseTextureStage = Shader_Get_Sampler_Index(shader, kBaseTextureName);
    // The names stand in the order of the ShaderBuiltinUniform values, since the position here is
    // the index into builtinUniforms. A name the shader does not have leaves -1, and the upload
    // code skips it.
    static const char* const kBuiltins[SHADER_BUILTIN_UNIFORMS] = {
        "kx_Matrices", "kx_Lights_Direction", "kx_Lights_PosRange",
        "kx_Lights_Colour", "kx_AmbientColour", "kx_LightingEnabled"};
    for (int32_t i = 0; i < SHADER_BUILTIN_UNIFORMS; ++i)
        shader->builtinUniforms[i] = Shader_Get_Uniform(shader, kBuiltins[i]);
    return true;
}

}  // namespace Graphics

int32_t Shader_Get_Uniform(const Shader* shader, const char* name) {
    NativeShader* native = shader ? NativeAt(shader->nativeIndex) : nullptr;
    return native && name ? FindUniform(*native, name) : -1;
}

int32_t Shader_Get_Sampler_Index(const Shader* shader, const char* name) {
    NativeShader* native = shader ? NativeAt(shader->nativeIndex) : nullptr;
    return native && name ? FindSampler(*native, name) : -1;
}

bool NativeShader_SetUniformData(int32_t handle, const void* bytes, int32_t byteCount) {
    return SetUniformData(handle, bytes, byteCount);
}

bool Shader_Set_Uniform_F(int32_t handle, int32_t n, const double values[4]) {
    if (n < 1) return false;
    // Values past the fourth are dropped, which also keeps the loop inside f. Two values make 8
    // bytes, so a vec4 given two keeps its old third and fourth components.
    if (n > 4) n = 4;
    float f[4];
    for (int32_t i = 0; i < n; ++i) f[i] = float(values[i]);
    return SetUniformData(handle, f, 4 * n);
}

bool Shader_Set_Uniform_I(int32_t handle, int32_t n, const double values[4]) {
    if (n < 1) return false;
    if (n > 4) n = 4;
    int32_t v[4];
    // The conversion drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    for (int32_t i = 0; i < n; ++i) v[i] = int32_t(values[i]);
    return SetUniformData(handle, v, 4 * n);
}

bool Shader_Set_Uniform_F_Array(int32_t handle, int32_t count, const float* values) {
    if (!ArrayFits(handle, count, "shader_set_uniform_f_array: Array too large for shader")) return false;
    return SetUniformData(handle, values, 4 * count);
}

bool Shader_Set_Uniform_I_Array(int32_t handle, int32_t count, const int32_t* values) {
    if (!ArrayFits(handle, count, "shader_set_uniform_i_array: Array too large for shader")) return false;
    return SetUniformData(handle, values, 4 * count);
}

bool Shader_Set_Uniform_Matrix(int32_t handle, int32_t n, const float* values) {
    // One 4 by 4 float matrix is 64 bytes. Eight of them, 512 bytes, written to a mat4[5] are cut
    // to its 320 bytes.
    return n > 0 && SetUniformData(handle, values, 64 * n);
}

const uint8_t* NativeShader_UniformBytes(int32_t nativeIndex, int32_t handle, int32_t* size) {
    NativeShader* native = NativeAt(nativeIndex);
    if (!native || handle < 0 || handle >= int32_t(native->uniforms.size())) return nullptr;
    const ShaderUniform& u = native->uniforms[size_t(handle)];
    if (size) *size = u.size;
    // Points into the CPU copy, which may hold values not uploaded yet. It stays good until
    // NativeShader_FreeAll, a device loss included.
    return native->data.data() + u.offset;
}

int32_t NativeShader_Count() { return int32_t(g_native.size()); }

PlatGpuProgram* NativeShader_Program(int32_t nativeIndex) {
    NativeShader* native = NativeAt(nativeIndex);
    return native ? native->program : nullptr;
}

const PlatGpuVertexElement* NativeShader_GetInputLayout(int32_t nativeIndex, int32_t layout, int32_t* count) {
    *count = 0;
    // Tries the entry used last, then the other cached ones, and builds a new one only if neither
    // has the layout. The pointer returned belongs to the cache, so it must not be used after
    // NativeShader_ReleaseAll has cleared it.
    NativeShader* native = NativeAt(nativeIndex);
    if (!native) return nullptr;
    InputLayoutEntry* entry = nullptr;
    if (native->lastLayout >= 0 && native->layouts[size_t(native->lastLayout)].layout == layout) {
        entry = &native->layouts[size_t(native->lastLayout)];
    } else {
        for (size_t i = 0; i < native->layouts.size(); ++i) {
            if (native->layouts[i].layout != layout) continue;
            native->lastLayout = int32_t(i);
            entry = &native->layouts[i];
            break;
        }
    }
    if (!entry) {
        InputLayoutEntry made;
        made.layout = layout;
        bool missing = false;
        // An id that VertexFormat_Find does not know gives null and falls to the fixed table,
        // where no row has that number, so the layout ends up invalid.
        VertexFormat* format = (layout & 0x1000000) ? VertexFormat_Find(layout) : nullptr;
        for (const ShaderInput& input : native->inputs) {
            PlatGpuVertexElement e;
            bool found = false;
            if (format) {
                for (int32_t i = 0; i < format->elementCount && !found; ++i) {
                    const VertexInputElement& in = format->inputElements[i];
                    if (in.usage != input.usage || in.semanticIndex != input.semanticIndex) continue;
                    e = *in.attribute;
                    // An input with an index above 0, such as in_TextureCoord1, has no source in
                    // the batch's own layouts and so makes the layout invalid.
                    found = true;
                }
            } else if (input.semanticIndex == 0) {
                // The batch's own layouts, as vertex_batch.h describes them.
                struct Fixed {
                    int32_t layout, usage;
                    uint8_t components;
                    PlatGpuAttribType type;
                    uint16_t offset;
                };
                // Each row gives layout, usage, components, type and byte offset. Layout 24 is a
                // texture coordinate at 0, a colour at 8 and a position at 12, so in_Position
                // reads three floats from byte 12. Layout 16 has no texture coordinate, and a
                // shader that takes one cannot be drawn with it.
                static const Fixed kFixed[] = {
                    {16, 1, 3, PlatGpuAttribType::Float, 0},  {16, 2, 4, PlatGpuAttribType::UNorm8, 12},
                    {24, 1, 3, PlatGpuAttribType::Float, 12}, {24, 2, 4, PlatGpuAttribType::UNorm8, 8},
                    {24, 4, 2, PlatGpuAttribType::Float, 0},  {36, 1, 3, PlatGpuAttribType::Float, 0},
                    {36, 3, 3, PlatGpuAttribType::Float, 12}, {36, 2, 4, PlatGpuAttribType::UNorm8, 24},
                    {36, 4, 2, PlatGpuAttribType::Float, 28},
                };
                for (const Fixed& f : kFixed) {
                    if (f.layout != layout || f.usage != input.usage) continue;
                    e.components = f.components;
                    e.type = f.type;
                    e.offset = f.offset;
                    found = true;
                }
            }
            if (!found) {
                missing = true;
                continue;
            }
            // The location comes from this program. e is a copy, so the vertex format's own
            // attribute is unchanged and can serve other shaders with other locations.
            e.location = uint8_t(input.location);
            if (made.elements.size() < size_t(kMaxInputElements)) made.elements.push_back(e);
        }
        // A shader input that the layout cannot feed fails the whole layout, once.
        made.valid = !made.elements.empty() && !missing;
        // A shader for which no input at all was matched is invalid as well, but nothing is logged
        // for it.
        if (!made.elements.empty() && missing)
            Log_Debug("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
        native->layouts.push_back(std::move(made));
        native->lastLayout = int32_t(native->layouts.size()) - 1;
        // Taken after the push, which may move the entries in memory.
        entry = &native->layouts.back();
    }
    if (!entry->valid) return nullptr;
    *count = int32_t(entry->elements.size());
    return entry->elements.data();
}

void NativeShader_ApplyConstantBuffers(int32_t nativeIndex) {
    NativeShader* native = NativeAt(nativeIndex);
    // Without a program, as between device loss and recreation, the dirty flags are left set and
    // nothing is lost.
    if (!native || !native->program) return;
    for (ShaderUniform& u : native->uniforms) {
        if (!u.dirty) continue;
        PlatGpu_SetProgramUniform(native->program, u.location, u.kind, u.columns, u.rows,
                                  u.elements > 0 ? u.elements : 1, native->data.data() + u.offset);
        u.dirty = false;
    }
}

void NativeShader_ReleaseAll() {
    // The sources, data and lists stay for the relink. lastLayout indexes the cleared list, so it
    // has to go back to -1 with it.
    for (auto& native : g_native) {
        PlatGpu_DestroyProgram(native->program);
        native->program = nullptr;
        native->layouts.clear();
        native->lastLayout = -1;
    }
}

void NativeShader_RecreateAll() {
    for (auto& native : g_native) {
        // A shader whose relink fails keeps a null program and is tried again at the next call.
        // Passing false to Reflect keeps the lists, and with them every handle.
        if (native->program || !Link(*native, nullptr, nullptr)) continue;
        Reflect(*native, false);
    }
}

void NativeShader_FreeAll() {
    // NativeShader has no destructor that frees its program, so the programs must be destroyed
    // before the list is cleared.
    NativeShader_ReleaseAll();
    g_native.clear();
}
