// Matrix arithmetic and the projection builders (see matrix.h for the convention).
#include "runtime/gfx/matrix.h"

#include <cmath>
#include <cstring>

// These routines fill, combine and invert 4 x 4 matrices and build view, projection and rotation
// matrices from a few parameters. The projection builders start from the identity and overwrite
// only the elements that differ, so bad sizes simply leave the identity. Matrix_Build_LookAt
// instead writes all sixteen elements from three perpendicular axes made by the small vector
// helpers. There is no shared state: results depend on the arguments alone, and the caller owns
// the output.
void Matrix_Identity(Matrix& out) {
    std::memset(out.m, 0, sizeof out.m);
    out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
}

// Each element is written while its row of a and all of b are still needed, which is why out may
// not share storage with either operand.
void Matrix_Multiply(Matrix& out, const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] + a.m[4 * r + 2] * b.m[8 + c] +
                               a.m[4 * r + 3] * b.m[12 + c];
}

// Overwriting b would still break the result, since every row of the product reads the whole of b.
void Matrix_Multiply_Safe(Matrix& out, const Matrix& a, const Matrix& b) {
    // Row r of out depends only on row r of a, so a whole row is read before it is written.
    for (int r = 0; r < 4; ++r) {
        float row[4] = {a.m[4 * r], a.m[4 * r + 1], a.m[4 * r + 2], a.m[4 * r + 3]};
        for (int c = 0; c < 4; ++c)
            out.m[4 * r + c] = row[0] * b.m[c] + row[1] * b.m[4 + c] + row[2] * b.m[8 + c] + row[3] * b.m[12 + c];
    }
}

// Inverts by cofactors: inv collects the transposed cofactor matrix, which is then divided by the
// determinant. For a scale by 2 on x, y and z, inv[0] is 4 and the determinant 8, so element 0
// becomes 0.5.
bool Matrix_Invert(Matrix& matrix) {
    const float* m = matrix.m;
    // The results need their own array because m points into the matrix being replaced; writing in
    // place would spoil the later cofactors.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    // The index is transposed: inv[1] is the cofactor of m[4], made from the elements outside row
    // 1 and column 0.
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row, whose cofactors are already in inv[0], inv[4], inv[8] and
    // inv[12]. Nothing has been written to the matrix yet, so returning false leaves it intact.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) return false;
    float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i) matrix.m[i] = inv[i] * scale;
    return true;
}

namespace {

// out must not be a or b, as its first elements are written while the inputs are still being read.
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void Matrix_Build_LookAt(Matrix& out, const float eye[3], const float target[3], const float up[3]) {
    // Degenerate inputs (eye on target, up along the view) give non-finite elements, as the division does.
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    // up may have any length; a copy is normalised because the caller's array is const.
    float u[3] = {up[0], up[1], up[2]};
    Normalise(u);
    float x[3], y[3];
    // The order of the operands sets the handedness: up (0, 1, 0) with the view along (0, 0, 1)
    // gives x = (1, 0, 0).
    Cross(u, z, x);
    Normalise(x);
    // y is rebuilt from the other two axes, so up need not be perpendicular to the view; it only
    // has to lie off the view line.
    Cross(z, x, y);
    Normalise(y);
    float* m = out.m;
    // The axes go into the columns, so that multiplying a row vector takes its dot product with
    // each axis.
    m[0] = x[0], m[1] = y[0], m[2] = z[0], m[3] = 0.0f;
    m[4] = x[1], m[5] = y[1], m[6] = z[1], m[7] = 0.0f;
    m[8] = x[2], m[9] = y[2], m[10] = z[2], m[11] = 0.0f;
    // Moves the eye to the origin. With the eye at (0, 0, -10) looking along +z, m[14] is 10, so
    // the world origin ends up at depth 10.
    m[12] = -Dot(x, eye), m[13] = -Dot(y, eye), m[14] = -Dot(z, eye), m[15] = 1.0f;
}

void Matrix_Build_Projection_Ortho(Matrix& out, float w, float h, float n, float f) {
    Matrix_Identity(out);
    if (w == 0.0f || h == 0.0f || n == f) return;
    out.m[0] = 2.0f / w;
    out.m[5] = 2.0f / h;
    // Together with m[14] this maps depth n to 0 and f to 1, linearly: with n = 1 and f = 101,
    // depth 51 gives 0.51 - 0.01 = 0.5.
    out.m[10] = 1.0f / (f - n);
    out.m[14] = n / (n - f);
}

void Matrix_Build_Projection_Perspective(Matrix& out, float w, float h, float n, float f) {
    Matrix_Identity(out);
    if (w == 0.0f || h == 0.0f || n == f) return;
    // w and h are the size of the view at the near plane, hence the factor n.
    out.m[0] = 2.0f * n / w;
    out.m[5] = 2.0f * n / h;
    out.m[10] = f / (f - n);
    // Copies the view depth into the output w, and m[15] = 0 drops the identity's 1, so the later
    // divide by w shrinks distant things. With n = 1 and f = 101, depth 1 gives 0 and depth 101
    // gives 101 / 101 = 1.
    out.m[11] = 1.0f;
    out.m[14] = -n * f / (f - n);
    out.m[15] = 0.0f;
}

void Matrix_Build_Projection_Perspective_Fov(Matrix& out, float fov, float aspect, float n, float f) {
    Matrix_Identity(out);
    if (fov == 0.0f || aspect == 0.0f || n == f) return;
    // fov is the full vertical angle in radians. At 90 degrees s is 1, and an aspect of 16:9 makes
    // m[0] 0.5625.
    float s = 1.0f / std::tan(fov / 2.0f);
    out.m[0] = s / aspect;
    out.m[5] = s;
    out.m[10] = f / (f - n);
    out.m[11] = 1.0f;
    out.m[14] = -n * f / (f - n);
    out.m[15] = 0.0f;
}

void Matrix_Build_Rotation_Z(Matrix& out, float degrees) {
    float a = degrees * 0.017453292f;
    float c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    // With these signs, 90 degrees takes the point (1, 0) to (0, -1).
    out.m[0] = c, out.m[1] = -s;
    out.m[4] = s, out.m[5] = c;
}

// in and out must be different arrays: out[0] is written before in[0] is read for the next column.
void Matrix_TransformVec4(const Matrix& m, const float in[4], float out[4]) {
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + in[3] * m.m[12 + c];
}
