// The matrix builtins: scripts build matrices as arrays of 16 reals (row-major
// for row vectors, as matrix.h says), read and replace the renderer's view,
// projection and world, and keep a matrix stack of their own that never
// feeds the renderer.
#include <cmath>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/matrix.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Script calls arrive here with arrays and numbers, are checked, and are turned into Matrix values
// for the arithmetic in matrix.cpp; results go back to the script as arrays of floats. matrix_get
// and matrix_set work on the renderer's current transform through Graphics, and setting the view
// or projection also passes both to GR_Set_View_From_Matrices. The stack routines share g_stack
// and g_depth instead, which InitMatrixFunctions must set up before a script uses them. A failed
// check reports an error and returns before anything is changed.
constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kStackTop = 50;

// Slot 0 is the base and is always present, so fifty pushes need fifty-one slots.
Matrix g_stack[kStackTop + 1];
// Index of the current top in g_stack, kept between 0 and kStackTop.
int32_t g_depth = 0;

void Result(RValue& result, const Matrix& m) { GfxResult_Floats(result, m.m, 16); }

// A matrix argument: an array of at least 16 elements.
bool IsMatrix(const RValue& value) { return GfxArg_ArrayLength(value) >= 16; }

// Callers check the array's length first; this makes a local copy, so later steps do not depend on
// the script's array.
Matrix ReadMatrix(const RValue& value) {
    Matrix m;
    GfxArg_Matrix(value, m.m);
    return m;
}

BUILTIN_ROUTINE(F_MatrixGet) {
    int32_t type = QVGetInt32(args, 0);
    // Graphics::GetMatrix would quietly give the identity for other kinds; a script gets an error
    // instead.
    if (type < 0 || type > 2) return Error_ReportText("Illegal matrix type");
    Matrix m;
    Graphics::GetMatrix(type, m);
    Result(result, m);
}

BUILTIN_ROUTINE(F_MatrixSet) {
    int32_t type = QVGetInt32(args, 0);
    if (type < 0 || type > 2) return Error_ReportText("Illegal matrix type");
    // Without its matrix there is nothing to set; read none past the arguments.
    if (argc < 2 || !GfxArg_IsArray(args[1])) return Error_ReportText("Illegal argument type, expecting matrix");
    if (GfxArg_ArrayLength(args[1]) != 16) return Error_ReportText("Illegal matrix");
    Matrix m = ReadMatrix(args[1]);
    // The world matrix is no part of the view, so it needs no call to GR_Set_View_From_Matrices.
    if (type == MATRIX_WORLD) return Graphics::SetMatrix(MATRIX_WORLD, m);
    if (type == MATRIX_PROJECTION) {
        Matrix view;
        // The view stays as it is, but it is fetched because GR_Set_View_From_Matrices takes both
        // matrices.
        Graphics::GetMatrix(MATRIX_VIEW, view);
        Graphics::SetMatrix(MATRIX_PROJECTION, m);
        return GR_Set_View_From_Matrices(view, m, nullptr, nullptr);
    }
    Matrix projection, flip, flipped;
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    Graphics::SetMatrix(MATRIX_VIEW, m);
    Matrix_Identity(flip);
    // Multiplying by this on the right negates column 1 of the projection, which turns the sign of
    // the projected y. Only the copy passed to GR_Set_View_From_Matrices is flipped; the
    // renderer's current projection is not replaced.
    flip.m[5] = -1.0f;
    Matrix_Multiply(flipped, projection, flip);
    GR_Set_View_From_Matrices(m, flipped, nullptr, nullptr);
}

BUILTIN_ROUTINE(F_MatrixBuildIdentity) {
    Matrix m;
    Matrix_Identity(m);
    Result(result, m);
}

// Takes the position in arguments 0 to 2, angles in degrees about x, y and z in 3 to 5, and scales
// in 6 to 8.
BUILTIN_ROUTINE(F_MatrixBuild) {
    if (argc != 9) return Error_ReportText("Illegal argument count or type");
    float a = QVGetFloat(args, 3) * kDegToRad, b = QVGetFloat(args, 4) * kDegToRad, c = QVGetFloat(args, 5) * kDegToRad;
    float s[3] = {QVGetFloat(args, 6), QVGetFloat(args, 7), QVGetFloat(args, 8)};
    float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
    // For row vectors this is the product of the y, x and z rotations in that order, so a point
    // turns about y first and z last. With a and b zero it equals Matrix_Build_Rotation_Z.
    float r[3][3] = {
        {cc * cb + sa * sb * sc, sa * sb * cc - sc * cb, ca * sb},
        {ca * sc, ca * cc, -sa},
        {sa * cb * sc - sb * cc, sa * cb * cc + sb * sc, ca * cb},
    };
    Matrix m;
    for (int i = 0; i < 3; ++i) {
        // The scale multiplies columns, so it acts on the rotated result. With 90 degrees about z
        // and scales (2, 1, 1), the point (1, 0, 0) goes to (0, -1, 0) and keeps its length.
        for (int j = 0; j < 3; ++j) m.m[4 * i + j] = r[i][j] * s[j];
        m.m[4 * i + 3] = 0.0f;
    }
    m.m[12] = QVGetFloat(args, 0);
    m.m[13] = QVGetFloat(args, 1);
    m.m[14] = QVGetFloat(args, 2);
    m.m[15] = 1.0f;
    Result(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildLookat) {
    float eye[3], target[3], up[3];
    // The nine arguments are three triples: eye, target, up.
    for (int i = 0; i < 3; ++i) {
        eye[i] = QVGetFloat(args, i);
        target[i] = QVGetFloat(args, 3 + i);
        up[i] = QVGetFloat(args, 6 + i);
    }
    Matrix m;
    Matrix_Build_LookAt(m, eye, target, up);
    Result(result, m);
}

// No check is made here: a zero width or height, or equal near and far, yields the identity from
// the builder.
BUILTIN_ROUTINE(F_MatrixBuildProjectionOrtho) {
    Matrix m;
    Matrix_Build_Projection_Ortho(m, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2),
                                  QVGetFloat(args, 3));
    Result(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildProjectionPerspective) {
    float w = QVGetFloat(args, 0), h = QVGetFloat(args, 1);
    // Reported here because the builder would return the identity without a word. Equal near and
    // far planes are not reported and do give the identity.
    if (w == 0.0f || h == 0.0f)
        return Error_ReportText("matrix_build_projection_perspective() - can't have width or height of zero");
    Matrix m;
    Matrix_Build_Projection_Perspective(m, w, h, QVGetFloat(args, 2), QVGetFloat(args, 3));
    Result(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildProjectionPerspectiveFov) {
    float fov = QVGetFloat(args, 0), aspect = QVGetFloat(args, 1);
    if (fov == 0.0f || aspect == 0.0f)
        return Error_ReportText("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    Matrix m;
    // Scripts give the angle in degrees, while the builder expects radians.
    Matrix_Build_Projection_Perspective_Fov(m, fov * kDegToRad, aspect, QVGetFloat(args, 2), QVGetFloat(args, 3));
    Result(result, m);
}

BUILTIN_ROUTINE(F_MatrixMultiply) {
    if (argc != 2) return Error_Report("Illegal argument count expected 2 got %d", argc);
    if (!GfxArg_IsArray(args[0]) || !GfxArg_IsArray(args[1]))
        return Error_ReportText("Illegal argument type expected array");
    if (GfxArg_ArrayLength(args[0]) != 16 || GfxArg_ArrayLength(args[1]) != 16)
        return Error_ReportText("Illegal matrix expected array with 16 elements");
    // m is separate from both operands, as Matrix_Multiply requires, even when a script passes the
    // same array twice. The first matrix is the one applied first.
    Matrix a = ReadMatrix(args[0]), b = ReadMatrix(args[1]), m;
    Matrix_Multiply(m, a, b);
    Result(result, m);
}

BUILTIN_ROUTINE(F_MatrixTransformVertex) {
    if (argc < 1 || !GfxArg_IsArray(args[0])) return Error_ReportText("Illegal argument type");
    // A shorter array has no matrix to read.
    if (!IsMatrix(args[0])) return Error_ReportText("Illegal matrix");
    Matrix m = ReadMatrix(args[0]);
    float x = QVGetFloat(args, 1), y = QVGetFloat(args, 2), z = QVGetFloat(args, 3);
    // With three coordinates w counts as 1 and the result has three elements; the fourth is
    // dropped without dividing by it. A translation by (10, 0, 0) takes (1, 2, 3) to (11, 2, 3).
    if (argc == 4) {
        float out[3] = {m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12], m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13],
                        m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]};
        return GfxResult_Floats(result, out, 3);
    }
    // An explicit w scales the translation: with w = 0 the same matrix leaves (1, 2, 3) unmoved,
    // as suits a direction.
    float w = QVGetFloat(args, 4);
    float out[4] = {m.m[0] * x + m.m[4] * y + m.m[8] * z + w * m.m[12],
                    m.m[1] * x + m.m[5] * y + m.m[9] * z + w * m.m[13],
                    m.m[2] * x + m.m[6] * y + m.m[10] * z + w * m.m[14],
                    m.m[3] * x + m.m[7] * y + m.m[11] * z + m.m[15] * w};
    GfxResult_Floats(result, out, 4);
}

BUILTIN_ROUTINE(F_MatrixStackPush) {
    if (g_depth >= kStackTop) return Error_ReportText("matrix_stack_push() - stack is full");
    if (argc == 0) {
        // Without an argument the top is duplicated, so a script can change the copy and pop back
        // to the old one.
        g_stack[g_depth + 1] = g_stack[g_depth];
    } else {
        if (!GfxArg_IsArray(args[0])) return Error_ReportText("matrix_stack_push() - argument must be matrix");
        if (GfxArg_ArrayLength(args[0]) != 16) return Error_ReportText("matrix_stack_push() - matrix not valid");
        Matrix m = ReadMatrix(args[0]);
        // The new matrix goes on the left, so it applies to a point before everything already
        // stacked. The product lands in the next slot, so it overlaps neither operand.
        Matrix_Multiply(g_stack[g_depth + 1], m, g_stack[g_depth]);
    }
    // Raised only after the slot is filled; a rejected argument leaves the stack as it was.
    ++g_depth;
}

BUILTIN_ROUTINE(F_MatrixStackPop) {
    // Popping at depth 0 is no error: the depth stays 0 and the base becomes the identity again. A
    // pop from depth 1 uncovers the base unchanged.
    if (--g_depth < 0) {
        g_depth = 0;
        Matrix_Identity(g_stack[0]);
    }
}

BUILTIN_ROUTINE(F_MatrixStackSet) {
    if (argc != 1 || !GfxArg_IsArray(args[0])) return Error_ReportText("matrix_stack_set() - expects matrix");
    if (GfxArg_ArrayLength(args[0]) != 16) return Error_ReportText("matrix_stack_set() - Illegal matrix");
    // Replaces the top without combining it with the matrices below. At depth 0 this sets the
    // base, and matrix_stack_is_empty still answers 1.
    g_stack[g_depth] = ReadMatrix(args[0]);
}

BUILTIN_ROUTINE(F_MatrixStackClear) {
    // Higher slots can keep old contents, since a push writes its slot before anything reads it.
    g_depth = 0;
    Matrix_Identity(g_stack[0]);
}

BUILTIN_ROUTINE(F_MatrixStackTop) { Result(result, g_stack[g_depth]); }

BUILTIN_ROUTINE(F_MatrixStackIsEmpty) { result = RValue(g_depth == 0 ? 1.0 : 0.0); }

}  // namespace

void InitMatrixFunctions(bool newGameModel) {
    g_depth = 0;
    // Static storage starts as all zeros, and a zero base would turn every pushed product into
    // zeros, so the identity is set even when the stack builtins are not registered.
    Matrix_Identity(g_stack[0]);
    Code_Function_Add("matrix_get", F_MatrixGet, 1, 1);
    Code_Function_Add("matrix_set", F_MatrixSet, 2, 1);
    Code_Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0, 1);
    Code_Function_Add("matrix_build", F_MatrixBuild, 9, 1);
    Code_Function_Add("matrix_build_lookat", F_MatrixBuildLookat, 9, 1);
    Code_Function_Add("matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4, 1);
    Code_Function_Add("matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4, 1);
    Code_Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4, 1);
    Code_Function_Add("matrix_multiply", F_MatrixMultiply, 2, 1);
    Code_Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4, 1);
    // The matrix_stack_ names below exist only for the new game model.
    if (!newGameModel) return;
    Code_Function_Add("matrix_stack_push", F_MatrixStackPush, 0, 1);
    Code_Function_Add("matrix_stack_pop", F_MatrixStackPop, 0, 1);
    Code_Function_Add("matrix_stack_set", F_MatrixStackSet, 1, 1);
    Code_Function_Add("matrix_stack_clear", F_MatrixStackClear, 0, 1);
    Code_Function_Add("matrix_stack_top", F_MatrixStackTop, 0, 1);
    Code_Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 1);
}
