// Matrices of the runtime and the current transform of the graphics back end.
//
// A matrix is 16 floats, row-major for row vectors: a point p becomes p x M,
// so the translation sits in elements 12..14 and element (r, c) is at 4r + c.
// Products compose left to right (world x view x projection applies the world
// first); the coordinate system is left-handed, the view looking along +z.
#pragma once

#include <cstdint>

struct Matrix {
    float m[16];
};

enum MatrixKind : int32_t { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2 };

// The current transform, in this order (also the order a user shader gets them).
struct TransformBlock {
    Matrix view, projection, world, worldView, worldViewProjection;
};

void Matrix_Identity(Matrix& out);
// out = a x b; out must be neither operand.
void Matrix_Multiply(Matrix& out, const Matrix& a, const Matrix& b);
// The same product; out may be a (not b).
void Matrix_Multiply_Safe(Matrix& out, const Matrix& a, const Matrix& b);
// In place; false and m unchanged when the determinant is exactly 0.
bool Matrix_Invert(Matrix& m);
void Matrix_Build_LookAt(Matrix& out, const float eye[3], const float target[3], const float up[3]);
void Matrix_Build_Projection_Ortho(Matrix& out, float width, float height, float znear, float zfar);
void Matrix_Build_Projection_Perspective(Matrix& out, float width, float height, float znear, float zfar);
void Matrix_Build_Projection_Perspective_Fov(Matrix& out, float fov, float aspect, float znear, float zfar);
void Matrix_Build_Rotation_Z(Matrix& out, float degrees);
// p x m for the row vector (x, y, z, w).
void Matrix_TransformVec4(const Matrix& m, const float in[4], float out[4]);

namespace Graphics {
// Copies matrix kind 0..2 of the current transform; other kinds give the identity.
void GetMatrix(int32_t kind, Matrix& out);
// Both flush the batch first and do nothing without a device.
void SetMatrix(int32_t kind, const Matrix& matrix);
void SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection);
const TransformBlock& CurrentTransform();
// Set whenever the view or the projection changes; cleared by the frustum's rebuild.
bool TakeFrustumDirty();
}  // namespace Graphics
