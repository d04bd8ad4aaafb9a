// Matrix builders, products and inverse.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/gfx/matrix.h"

namespace {

// The point goes in with w = 1, so translation takes part. The result is not divided by w; callers
// that want clip coordinates divide by out[3] themselves.
void Transform(const Matrix& m, float x, float y, float z, float out[4]) {
    float in[4] = {x, y, z, 1.0f};
    Matrix_TransformVec4(m, in, out);
}

TEST(MatrixTest, DegenerateProjectionsAreTheIdentity) {
    struct Case {
        const char* name;
        void (*build)(Matrix&);
    } cases[] = {
        {"ortho width 0", [](Matrix& m) { Matrix_Build_Projection_Ortho(m, 0, 480, 1, 100); }},
        {"ortho near = far", [](Matrix& m) { Matrix_Build_Projection_Ortho(m, 640, 480, 5, 5); }},
        {"perspective height 0", [](Matrix& m) { Matrix_Build_Projection_Perspective(m, 640, 0, 1, 100); }},
        {"fov 0", [](Matrix& m) { Matrix_Build_Projection_Perspective_Fov(m, 0, 1.5f, 1, 100); }},
    };
    Matrix identity;
    Matrix_Identity(identity);
    for (const auto& c : cases) {
        Matrix m;
        // Filling with 7 first shows that the builder really writes all sixteen elements; a
        // builder that returned early would leave sevens behind.
        std::fill(std::begin(m.m), std::end(m.m), 7.0f);
        c.build(m);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], identity.m[i]) << c.name << " element " << i;
    }
}

TEST(MatrixTest, TwoDimensionalViewPutsTheOriginTopLeftWithYDown) {
    float eye[3] = {320, 240, -16000}, target[3] = {320, 240, 0}, up[3] = {0, 1, 0};
    Matrix view, projection, both;
    Matrix_Build_LookAt(view, eye, target, up);
    // The negative height turns y over: y = 0 lies 240 above the eye's 240, and -240 * 2 / -480
    // gives clip y 1, the top edge. The eye is 16000 away from the z = 0 plane, about half of the
    // 1 to 32000 range, so depth stays strictly inside 0 to 1.
    Matrix_Build_Projection_Ortho(projection, 640, -480, 1, 32000);
    Matrix_Multiply(both, view, projection);
    struct Case {
        float x, y, clipX, clipY;
    } cases[] = {{0, 0, -1, 1}, {640, 480, 1, -1}, {320, 240, 0, 0}, {640, 0, 1, 1}};
    for (const auto& c : cases) {
        float out[4];
        Transform(both, c.x, c.y, 0, out);
        EXPECT_NEAR(out[0] / out[3], c.clipX, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(out[1] / out[3], c.clipY, 1e-4) << c.x << "," << c.y;
        EXPECT_GT(out[2], 0.0f);
        EXPECT_LT(out[2], 1.0f);
    }
}

TEST(MatrixTest, RotationAboutZ) {
    Matrix m;
    Matrix_Build_Rotation_Z(m, 90);
    float out[4];
    Transform(m, 1, 0, 0, out);
    EXPECT_NEAR(out[0], 0, 1e-6);
    // The angle is in degrees, and a positive quarter turn takes +x to -y.
    EXPECT_NEAR(out[1], -1, 1e-6);
    EXPECT_NEAR(out[2], 0, 1e-6);
    EXPECT_NEAR(out[3], 1, 1e-6);
}

TEST(MatrixTest, InverseAndSingularMatrices) {
    Matrix singular;
    Matrix_Identity(singular);
    for (int c = 0; c < 4; ++c) singular.m[4 + c] = 0;  // a zero row
    Matrix before = singular;
    EXPECT_FALSE(Matrix_Invert(singular));
    // A refused inverse must leave its argument exactly as it was.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(singular.m[i], before.m[i]);

    Matrix rotation, product, inverse;
    Matrix_Build_Rotation_Z(rotation, 30);
    // Elements 12 to 14 hold the translation. With it, a plain transpose would no longer pass for
    // the inverse.
    rotation.m[12] = 5, rotation.m[13] = -3, rotation.m[14] = 2;
    inverse = rotation;
    ASSERT_TRUE(Matrix_Invert(inverse));
    Matrix_Multiply(product, rotation, inverse);
    // Indexes 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5) << i;
}

TEST(MatrixTest, SafeProductMayWriteOverItsFirstOperand) {
    Matrix a, b, expected;
    for (int i = 0; i < 16; ++i) a.m[i] = float(i + 1), b.m[i] = float(16 - i) * 0.5f;
    Matrix_Multiply(expected, a, b);
    // The expected product is taken first, because this call overwrites a while a is still an
    // operand.
    Matrix_Multiply_Safe(a, a, b);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.m[i], expected.m[i]);
}

TEST(MatrixTest, PerspectiveKeepsDepthInZeroToOne) {
    Matrix p;
    Matrix_Build_Projection_Perspective_Fov(p, 1.0f, 4.0f / 3.0f, 1, 100);
    float out[4];
    // Points on the near and far planes must land on 0 and 1 after the division by w.
    Transform(p, 0, 0, 1, out);
    EXPECT_NEAR(out[2] / out[3], 0.0f, 1e-5);
    Transform(p, 0, 0, 100, out);
    EXPECT_NEAR(out[2] / out[3], 1.0f, 1e-5);
}

}  // namespace
