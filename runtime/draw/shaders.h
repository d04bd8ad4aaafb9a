// Shaders as scripts use them: requesting one by index, resetting to the
// default, writing uniforms of the bound shader and binding textures to the
// sampler stages. The shader table, the native shaders and the request/bind
// bookkeeping live in the graphics back end (runtime/gfx/shader.h); this is
// the layer that takes a script's numbers and checks them first.
//
// Every uniform write first flushes the batch (vertices already batched keep
// the values they were made with) and applies a pending request, because a
// write goes to the shader that is bound. A handle a script gives is only
// ever an index checked against the bound shader's uniform list, so a stale
// or made-up handle writes nothing.
#pragma once

#include <cstdint>

struct Shader;

// Index -1 requests the default shader; another index outside the table
// raises "Illegal shader handle". A real change is applied at once (and a
// shader that failed to compile raises its error text then).
void GR_Shader_Set(int32_t index);
// Flushes, requests the default shader and applies it when that is a change.
void GR_Shader_Reset();
// The requested shader's index, -1 for the default shader.
int32_t GR_Shader_Current();
// The record of a script's shader index; raises "Illegal shader handle" (and
// gives null) for an index outside the table.
Shader* GR_Shader_Checked(int32_t index);

// Flushes the batch and applies a pending request, before a uniform write.
void GR_Shader_Prepare_Uniform_Write();
// Writes the first n (1..4) values, as floats or as integers truncated toward
// zero, into a uniform of the bound shader. False without effect for a
// handle the bound shader has not got, or without a bound compiled shader.
bool GR_Shader_Set_Uniform_F(int32_t handle, int32_t n, const double* values);
bool GR_Shader_Set_Uniform_I(int32_t handle, int32_t n, const double* values);
// count values; values must hold count + 4 floats (the tail is zero padding).
bool GR_Shader_Set_Uniform_F_Array(int32_t handle, int32_t count, const float* values);
bool GR_Shader_Set_Uniform_I_Array(int32_t handle, int32_t count, const int32_t* values);
// n whole 4 x 4 matrices of 16 floats each.
bool GR_Shader_Set_Uniform_Matrix(int32_t handle, int32_t n, const float* values);

// The sampler stages a script may bind (the back end's eight).
constexpr int32_t kShaderTextureStages = 8;

// The texture index a script's texture handle names, or -1 when it names
// none: a texture index, or the registered handle of a texture page entry
// (its page); any other value is no texture and is never followed as a pointer.
int32_t GR_Texture_Handle_Index(int64_t handle);
// Flushes, then binds the handle's texture to the stage when it is loaded and
// unbinds the stage otherwise. A stage outside 0..7 changes nothing (the -1
// of a sampler the shader has not got included).
void GR_Texture_Set_Stage(int32_t stage, int64_t texture);
// 1 / the width or height of the handle's loaded texture; 1 when it names no
// loaded texture.
float GR_Texture_Get_Texel_Width(int64_t texture);
float GR_Texture_Get_Texel_Height(int64_t texture);

// The compiled-code entry points of shader_set and shader_set_uniform_f:
// argc counts the handle, values[0] is the handle.
void Fast_ShaderSet(int32_t index);
void Fast_ShaderSetUniformF(int32_t argc, const double* values);

// The shader module's builtins.
void Shader_RegisterBuiltins();
