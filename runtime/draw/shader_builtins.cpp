// The shader builtin module: shader requests, uniforms and texture stages.
// Each builtin converts its arguments and calls one operation of shaders.h;
// the table below is the module's registration order.
#include <vector>

#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/draw/shaders.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/shader.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"

namespace {

// Shared by the array builtins: the first text is reported by ArrayArg when argument 1 is no
// array, the second when the array holds too few elements to make one value or one matrix.
const char kIllegalArgumentType[] = "Illegal argument type";
const char kIllegalArrayCount[] = "Illegal array count";

// A shader argument: an index, or a shader reference (a reference of another
// asset kind is refused by the getter).
int32_t ShaderIndexArg(RValue* args, int i) { return QVGetRef(args, i, REFTYPE_SHADER, false); }

// The uniform setters take the handle as argument 0, with the values from argument 1 on.
int32_t UniformArg(RValue* args) { return QVGetInt32(args, 0); }

// The array of argument 1, or the argument-type error (null).
const RValue* ArrayArg(RValue* args) {
    // The pointer refers into args and is not owned, so it is good only while the call's arguments
    // are. A caller must return at once on null, as the error has already been reported.
    if (GfxArg_IsArray(args[1])) return &args[1];
    Error_ReportText(kIllegalArgumentType);
    return nullptr;
}

BUILTIN_ROUTINE(F_ShaderSet) { GR_Shader_Set(ShaderIndexArg(args, 0)); }

BUILTIN_ROUTINE(F_ShaderReset) { GR_Shader_Reset(); }

BUILTIN_ROUTINE(F_ShaderCurrent) { BuiltinResult_Number(&result, GR_Shader_Current()); }

BUILTIN_ROUTINE(F_ShaderGetName) {
    int32_t index = ShaderIndexArg(args, 0);
    // On a bad index the routine leaves before result is written.
    if (!Shader_Exists(index)) return Error_Report("Illegal shader index %d", index);
    RValue_SetString(&result, Shader_Get_Name(index));
}

BUILTIN_ROUTINE(F_ShaderGetUniform) {
    Shader* shader = GR_Shader_Checked(ShaderIndexArg(args, 0));
    // With a null shader nothing is looked up and result is left as it came in. The sampler and
    // compiled queries below do the same.
    if (shader) BuiltinResult_Number(&result, Shader_Get_Uniform(shader, QVGetString(args, 1)));
}

BUILTIN_ROUTINE(F_ShaderGetSamplerIndex) {
    Shader* shader = GR_Shader_Checked(ShaderIndexArg(args, 0));
    if (shader) BuiltinResult_Number(&result, Shader_Get_Sampler_Index(shader, QVGetString(args, 1)));
}

BUILTIN_ROUTINE(F_ShaderIsCompiled) {
    Shader* shader = GR_Shader_Checked(ShaderIndexArg(args, 0));
    if (shader) BuiltinResult_Number(&result, shader->hasError ? 0 : 1);
}

// A constant answer: no shader or device state is asked.
BUILTIN_ROUTINE(F_ShadersAreSupported) { BuiltinResult_Number(&result, 1); }

// The handle and up to four reals; more are ignored.
template <bool Integers>
void SetUniformValues(int argc, RValue* args) {
    GR_Shader_Prepare_Uniform_Write();
    int32_t handle = UniformArg(args);
    // The handle takes one of the argc arguments. Handle plus two reals gives argc 3 and n 2;
    // handle plus six gives argc 7, and n is capped at 4, the size of values.
    int32_t n = argc - 1 > 4 ? 4 : argc - 1;
    double values[4] = {};
    for (int32_t i = 0; i < n; ++i) values[i] = QVGetReal(args, i + 1);
    // Both setters receive the reals as doubles, so the template flag picks only the setter and
    // any narrowing is left to it.
    if (Integers)
        GR_Shader_Set_Uniform_I(handle, n, values);
    else
        GR_Shader_Set_Uniform_F(handle, n, values);
}

BUILTIN_ROUTINE(F_ShaderSetUniformF) { SetUniformValues<false>(argc, args); }
BUILTIN_ROUTINE(F_ShaderSetUniformI) { SetUniformValues<true>(argc, args); }

BUILTIN_ROUTINE(F_ShaderSetUniformFArray) {
    const RValue* array = ArrayArg(args);
    if (!array) return;
    GR_Shader_Prepare_Uniform_Write();
    int32_t length = GfxArg_ArrayLength(*array);
    // An empty array is an error here, not a write of nothing. The length also has to be positive
    // before it sizes the vector, since a negative one cast to size_t would be huge.
    if (length <= 0) return Error_ReportText(kIllegalArrayCount);
    // Four zero floats past the end, so a write that rounds up to a whole
    // register never reads beyond the values.
    std::vector<float> values(size_t(length) + 4, 0.0f);
    for (int32_t i = 0; i < length; ++i) values[size_t(i)] = float(GfxArg_ArrayReal(*array, i));
    // Passes length without the four spare zeros, so the padding never counts as data.
    GR_Shader_Set_Uniform_F_Array(UniformArg(args), length, values.data());
}

BUILTIN_ROUTINE(F_ShaderSetUniformIArray) {
    const RValue* array = ArrayArg(args);
    if (!array) return;
    GR_Shader_Prepare_Uniform_Write();
    int32_t length = GfxArg_ArrayLength(*array);
    if (length <= 0) return Error_ReportText(kIllegalArrayCount);
    std::vector<int32_t> values(size_t(length), 0);
    for (int32_t i = 0; i < length; ++i) values[size_t(i)] = Real_ToInt32(GfxArg_ArrayReal(*array, i));
    GR_Shader_Set_Uniform_I_Array(UniformArg(args), length, values.data());
}

BUILTIN_ROUTINE(F_ShaderSetUniformFBuffer) {
    // All four arguments are read and checked before the uniform write is prepared, so a refused
    // call has touched no shader state.
    int32_t handle = UniformArg(args);
    int32_t index = QVGetInt32(args, 1);
    int32_t offset = QVGetInt32(args, 2);
    int32_t count = QVGetInt32(args, 3);
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) return Error_Report("Illegal Buffer Index %d", index);
    // Needed besides the end check below, which a negative offset could pass by making the sum
    // smaller.
    if (offset < 0) return Error_Report("Illegal Buffer Offset %d", offset);
    // The range is in bytes, four to a float. In a 64-byte buffer, offset 16 with count 12 ends at
    // 16 + 48 = 64 and passes; count 13 ends at 68 and is refused. The sum is 64-bit because 4 *
    // count can overflow 32 bits: a count of 1073741824 would wrap to 0 and look harmless.
    if (count <= 0 || int64_t(offset) + 4 * int64_t(count) > int64_t(buffer->size))
        return Error_Report("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
    GR_Shader_Prepare_Uniform_Write();
    // Padded by four zeros for the same reason as in the array version.
    std::vector<float> values(size_t(count) + 4, 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        RValue value;
        // Steps through the buffer in 4-byte strides from offset, which need not be a multiple of
        // four.
        buffer->Peek(offset + 4 * i, BUFFER_DT_F32, &value);
        values[size_t(i)] = float(value.val);
    }
    GR_Shader_Set_Uniform_F_Array(handle, count, values.data());
}

// The one argument is the handle; the matrix comes from the current world transform at the time of
// the call, so a later change of that transform needs another call.
BUILTIN_ROUTINE(F_ShaderSetUniformMatrix) {
    GR_Shader_Prepare_Uniform_Write();
    Matrix world;
    Graphics::GetMatrix(MATRIX_WORLD, world);
    GR_Shader_Set_Uniform_Matrix(UniformArg(args), 1, world.m);
}

BUILTIN_ROUTINE(F_ShaderSetUniformMatrixArray) {
    const RValue* array = ArrayArg(args);
    if (!array) return;
    // Whole matrices only, 16 reals each. An array of 40 gives 2 and its last 8 elements are
    // ignored; one of 15 gives 0 and is an error.
    int32_t matrices = GfxArg_ArrayLength(*array) / 16;
    if (matrices < 1) return Error_ReportText(kIllegalArrayCount);
    GR_Shader_Prepare_Uniform_Write();
    std::vector<float> values(size_t(matrices) * 16);
    for (int32_t i = 0; i < matrices * 16; ++i) values[size_t(i)] = float(GfxArg_ArrayReal(*array, i));
    GR_Shader_Set_Uniform_Matrix(UniformArg(args), matrices, values.data());
}

BUILTIN_ROUTINE(F_TextureSetStage) { GR_Texture_Set_Stage(QVGetInt32(args, 0), QVGetPtrOrNumber(args, 1)); }

BUILTIN_ROUTINE(F_TextureGetTexelWidth) {
    BuiltinResult_Number(&result, GR_Texture_Get_Texel_Width(QVGetPtrOrNumber(args, 0)));
}

BUILTIN_ROUTINE(F_TextureGetTexelHeight) {
    BuiltinResult_Number(&result, GR_Texture_Get_Texel_Height(QVGetPtrOrNumber(args, 0)));
}

// One row of the registration table. An argc of -1 marks a routine that takes a varying number of
// arguments and works from the argc it is called with.
struct ShaderBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// The fixed-count routines index args without looking at argc, so a row's count must cover the
// highest index its routine reads: the buffer setter reads arguments 0 to 3 and is listed with 4.
const ShaderBuiltin kShaderBuiltins[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

}  // namespace

// Walks the table from top to bottom, so the order of its rows is the order of the
// Code_Function_Add calls.
void Shader_RegisterBuiltins() {
    for (const ShaderBuiltin& b : kShaderBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
