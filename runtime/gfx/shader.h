// The game's shaders: the shader table read from the game data, the native
// shaders the back end makes of them, and the current shader.
//
// A record carries GLSL source for the vertex and the fragment stage. The
// back end compiles and links the pair when the table is read; a pair that
// fails keeps its record (indices stay fixed) with the compiler's text as its
// error, and making it current raises that text. Uniforms are plain GLSL
// uniforms: a handle is a position in the native shader's uniform list, and a
// write touches only the CPU copy and a dirty flag; the dirty ones reach the
// GPU just before the next draw with that shader. Matrices are given as the
// runtime stores them (row-major for row vectors), which GLSL reads as their
// transpose, so a shader multiplies M * v to get v x M.
//
// Built-in uniforms a shader may declare: kx_Matrices (mat4[5]: view,
// projection, world, world-view, world-view-projection), kx_Lights_Direction,
// kx_Lights_PosRange, kx_Lights_Colour (vec4[8] each), kx_AmbientColour
// (vec4), kx_LightingEnabled (int); the sampler kx_BaseTexture is stage 0,
// the batch's texture. Vertex inputs are named for their use: in_Position,
// in_Colour, in_Normal, in_TextureCoord (or in_TexCoord), a trailing number
// giving the index among inputs of the same use (in_TextureCoord1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShaderRecordSource;
struct PlatGpuVertexElement;
struct PlatGpuProgram;

enum ShaderBuiltinUniform : int32_t {
    SHADER_UNIFORM_MATRICES,
    SHADER_UNIFORM_LIGHTS_DIRECTION,
    SHADER_UNIFORM_LIGHTS_POSRANGE,
    SHADER_UNIFORM_LIGHTS_COLOUR,
    SHADER_UNIFORM_AMBIENT_COLOUR,
    SHADER_UNIFORM_LIGHTING_ENABLED,
    SHADER_BUILTIN_UNIFORMS,
};

enum class ShaderStage : int32_t { Vertex = 0, Pixel = 1 };

struct Shader {
    int32_t index = -1;
    const char* name = nullptr;  // in the game data
    int32_t type = 0;
    const char* vertexSource = nullptr;  // null when absent
    const char* pixelSource = nullptr;
    std::vector<const char*> attributes;
    bool hasError = false;  // the error text stands; the shader is not compiled
    std::string errorText;
    ShaderStage errorStage = ShaderStage::Vertex;
    int32_t nativeIndex = -1;
    // Not compiled yet: made at its first use (Shader_Get) once there is a device.
    bool awaitingDevice = false;
    int32_t baseTextureStage = -1;
    int32_t builtinUniforms[SHADER_BUILTIN_UNIFORMS] = {-1, -1, -1, -1, -1, -1};
};

// ---- the table --------------------------------------------------------------------------------

// Frees the previous table, then one record per present source (absent ones
// take no index), each made into a native shader.
bool SHDR_Load(const std::vector<ShaderRecordSource>& records);
void Shader_FreeAll();
int32_t Shader_Count();
int32_t Shader_Find(const char* name);
Shader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
const char* Shader_Get_Name(int32_t index);

// ---- native shaders ---------------------------------------------------------------------------

namespace Graphics {
// Compiles and links the record's pair; false (with the error text kept,
// except when both sources are absent) when that fails.
bool CreateShader(Shader* shader);
}  // namespace Graphics

int32_t Shader_Get_Uniform(const Shader* shader, const char* name);
int32_t Shader_Get_Sampler_Index(const Shader* shader, const char* name);
// Writes into the current shader; false without effect when the handle is
// negative or not below its uniform count, or no compiled shader is current.
bool Shader_Set_Uniform_F(int32_t handle, int32_t n, const double values[4]);
bool Shader_Set_Uniform_I(int32_t handle, int32_t n, const double values[4]);
bool Shader_Set_Uniform_F_Array(int32_t handle, int32_t count, const float* values);
bool Shader_Set_Uniform_I_Array(int32_t handle, int32_t count, const int32_t* values);
bool Shader_Set_Uniform_Matrix(int32_t handle, int32_t n, const float* values);
// Writes bytes into a uniform of the current shader, cut to its size (what
// the compiler kept of an array may be shorter than its declaration).
bool NativeShader_SetUniformData(int32_t handle, const void* bytes, int32_t byteCount);
// The bytes a uniform of a native shader holds now (tests, debugger); null for a bad handle.
const uint8_t* NativeShader_UniformBytes(int32_t nativeIndex, int32_t handle, int32_t* size);
int32_t NativeShader_Count();
PlatGpuProgram* NativeShader_Program(int32_t nativeIndex);
// The vertex elements feeding the shader's inputs from a layout (a vertex
// format id, or 16, 24 or 36); null when they cannot be made (reported once).
const PlatGpuVertexElement* NativeShader_GetInputLayout(int32_t nativeIndex, int32_t layout, int32_t* count);
// Uploads the dirty uniforms of the native shader.
void NativeShader_ApplyConstantBuffers(int32_t nativeIndex);
// Device loss: programs go, CPU copies stay; recreation relinks and marks
// every uniform dirty, so handles and values survive.
void NativeShader_ReleaseAll();
void NativeShader_RecreateAll();
void NativeShader_FreeAll();

// ---- the current shader -----------------------------------------------------------------------

void Shader_Set_Current(Shader* shader);
Shader* Shader_Requested();
Shader* Shader_Bound();
bool Shader_Pending();
// Makes the requested shader the bound one and gives it the built-in
// uniforms; raises the compile error of a shader that failed. False when the
// default shader is bound.
bool Shader_Apply_Current();
// Raises the record's error text, titled for its stage, when it has one,
// through the graphics services' shaderError (the program names the shader
// and its stage for the error texts).
void Shader_ReportCompileError(const Shader* shader);

// Hooks the batch to the current shader.
void Shader_Install();
