// The vertex-format builtins: each reads its arguments, calls the format
// builder and answers; the messages name the builtin as scripts call it.
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Turns script calls into steps on the one format under construction, which scripts never name
// until vertex_format_end returns its id. The add routines go through AddNamed, which tests the
// conditions itself because VertexFormat_Add answers a plain false for either failure. A refused
// call reports an error and leaves the format being built as it was.
void SetNumber(RValue& result, double value) {
    result.kind = VALUE_NUMBER;
    result.val = value;
}

// The named add builtins: a format must be under construction and have room.
void AddNamed(const char* name, int32_t type, int32_t usage) {
    // Tested first, because VertexFormat_Full is also false when no format is being built.
    if (!VertexFormat_Building()) return Error_Report("%s(): haven't started a new format.", name);
    if (VertexFormat_Full()) return Error_Report("%s(): Too many elements", name);
    VertexFormat_Add(type, usage);
}

BUILTIN_ROUTINE(F_VertexFormatBegin) {
    if (argc != 0) return Error_Report("vertex_format_begin(): Illegal argument count");
    if (!VertexFormat_Begin())
        return Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.");
    SetNumber(result, -1);
}

BUILTIN_ROUTINE(F_VertexFormatAddPosition) {
    AddNamed("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
}
BUILTIN_ROUTINE(F_VertexFormatAddPosition3d) {
    AddNamed("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}
BUILTIN_ROUTINE(F_VertexFormatAddColour) {
    AddNamed("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
}
BUILTIN_ROUTINE(F_VertexFormatAddNormal) {
    AddNamed("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
}
BUILTIN_ROUTINE(F_VertexFormatAddTexcoord) {
    AddNamed("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

// Outside a format or past 32 elements it reports like the named adds.
BUILTIN_ROUTINE(F_VertexFormatAddCustom) {
    int32_t type = QVGetInt32(args, 0);
    int32_t usage = QVGetInt32(args, 1);
    // Arguments are checked before the builder's state, so a bad type is reported even when no
    // format has been started.
    if (type < 1 || type > 6) return Error_Report("vertex_format_add_custom(): illegal types");
    if (usage < 1 || usage > 14) return Error_Report("vertex_format_add_custom(): illegal usage");
    // Usages 5 and 6 join the texture coordinates and are counted with them: after one texcoord, a
    // usage 5 element gets semantic index 1 and location 4 or above.
    if (usage == 5 || usage == 6) usage = VERTEX_USAGE_TEXCOORD;
    AddNamed("vertex_format_add_custom", type, usage);
}

BUILTIN_ROUTINE(F_VertexFormatEnd) {
    if (!VertexFormat_Building())
        return Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.");
    // The check above keeps the builder's -1 from reaching the script as an id. A format without
    // elements is still published.
    SetNumber(result, VertexFormat_End());
}

BUILTIN_ROUTINE(F_VertexFormatDelete) {
    // An id that matches no format is ignored without an error.
    VertexFormat_Delete(QVGetUint32(args, 0));
}

}  // namespace

void InitVertexFormatFunctions() {
    // Each row takes the next builtin index, second spellings included, so moving or dropping one
    // shifts the index of those after it.
    Code_Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, 1);
    Code_Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0, 1);
    Code_Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0, 1);
    Code_Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0, 1);
    Code_Function_Add("vertex_format_add_color", F_VertexFormatAddColour, 0, 1);
    Code_Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0, 1);
    Code_Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, 1);
    Code_Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, 1);
    Code_Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, 1);
    Code_Function_Add("vertex_format_end", F_VertexFormatEnd, 0, 1);
    Code_Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, 1);
}

void VertexFormat_Install() {
    // The lookup reads the live table, so formats ended after this call are found too.
    Graphics_SetVertexFormatLookup(VertexFormat_LookupForBatch);
}
