#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "math/matrix4.h"

// The renderer accumulates its world matrix as world = MatrixMultiply(world, scratch). That is
// safe because both operands are copies; with reference parameters the product would overwrite an
// operand while it is still being read.
static_assert(std::is_same_v<decltype(&MatrixMultiply), Matrix4 (*)(Matrix4, Matrix4)>,
              "MatrixMultiply takes its operands by value");

namespace {

bool SameBits(const Matrix4& a, const Matrix4& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A row vector (x, y, z, 1) times m.
void Transform(const Matrix4& m, float x, float y, float z, float out[4]) {
    const float in[4] = {x, y, z, 1.0f};
    for (int column = 0; column < 4; ++column) {
        out[column] = 0.0f;
        for (int row = 0; row < 4; ++row) {
            out[column] += in[row] * m.m[row][column];
        }
    }
}

Matrix4 Sample() {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) {
        m.m[i / 4][i % 4] = 0.25f * float(i) - 1.75f;
    }
    return m;
}

} // namespace

TEST(Vector, NormalizeGivesTheNearestFloats) {
    Vector3 v = Vector3Normalize(Vector3Set(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(Vector, CrossTakesTheFirstOperandAsTheLeftFactor) {
    Vector3 x = Vector3Set(1, 0, 0), y = Vector3Set(0, 1, 0);
    Vector3 z = Vector3Cross(x, y);
    Vector3 minusZ = Vector3Cross(y, x);
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(minusZ.z, -1.0f);
}

TEST(Vector, SubtractAndDot) {
    Vector3 d = Vector3Subtract(Vector3Set(1.5f, -2.0f, 8.0f), Vector3Set(0.5f, 1.0f, -2.0f));
    EXPECT_EQ(d.x, 1.0f);
    EXPECT_EQ(d.y, -3.0f);
    EXPECT_EQ(d.z, 10.0f);
    EXPECT_EQ(Vector3Dot(Vector3Set(1, 2, 3), Vector3Set(4, -5, 6)), 12.0f);
    // Summed in wider precision and rounded once: 1 + 2^-30 - 1 is not lost to an early rounding.
    EXPECT_EQ(Vector3Dot(Vector3Set(1.0f, std::ldexp(1.0f, -15), -1.0f),
                         Vector3Set(1.0f, std::ldexp(1.0f, -15), 1.0f)),
              std::ldexp(1.0f, -30));
}

TEST(Matrix, MultiplyByIdentityOnEitherSideKeepsTheMatrix) {
    Matrix4 m = Sample();
    EXPECT_TRUE(SameBits(MatrixMultiply(m, MatrixIdentity()), m));
    EXPECT_TRUE(SameBits(MatrixMultiply(MatrixIdentity(), m), m));
}

TEST(Matrix, MultiplyRoundsTheRunningSumToFloatAfterEachTermInOrder) {
    // Row 0 of a is (1, 3 * 2^-26, 3 * 2^-26, 0), b is all ones. Each small term is 3/8 of a
    // float step at 1, so added one at a time from k = 1 on each rounds away and the sum stays 1.
    // Summed in double and rounded once, or summed from k = 4 down, the two small terms add up to
    // 3/4 of a step first and the sum becomes the next float above 1.
    const float small = std::ldexp(3.0f, -26);
    Matrix4 a = MatrixIdentity();
    a.m[0][1] = small;
    a.m[0][2] = small;
    Matrix4 b;
    for (int i = 0; i < 16; ++i) {
        b.m[i / 4][i % 4] = 1.0f;
    }
    Matrix4 product = MatrixMultiply(a, b);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(product.m[0][column], 1.0f) << column;
        EXPECT_EQ(product.m[1][column], 1.0f) << column; // rows of the identity: no rounding
    }
}

TEST(Matrix, RotationThenTranslationKeepsBothParts) {
    float angle = 0.4f;
    Matrix4 rotation = MatrixRotationZ(angle);
    Matrix4 m = MatrixMultiply(rotation, MatrixTranslation(1, 2, 3));
    EXPECT_EQ(m._41, 1.0f);
    EXPECT_EQ(m._42, 2.0f);
    EXPECT_EQ(m._43, 3.0f);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(m.m[row][column], rotation.m[row][column]);
        }
    }
}

TEST(Matrix, RotationsTurnRowVectorsCounterClockwiseAboutTheirAxis) {
    float a = 0.3f;
    float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    float out[4];
    Transform(MatrixRotationZ(a), 1, 0, 0, out);
    EXPECT_EQ(out[0], c);
    EXPECT_EQ(out[1], s);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
    Transform(MatrixRotationX(a), 0, 1, 0, out);
    EXPECT_EQ(out[1], c);
    EXPECT_EQ(out[2], s);
    Transform(MatrixRotationY(a), 0, 0, 1, out);
    EXPECT_EQ(out[0], s);
    EXPECT_EQ(out[2], c);
    // The negated sine is the exact negation of the stored sine.
    EXPECT_EQ(MatrixRotationX(a)._32, -MatrixRotationX(a)._23);
}

TEST(Matrix, LookAtDownThePositiveZAxisIsRightHanded) {
    Matrix4 view = MatrixLookAt(Vector3Set(0, 0, -200), Vector3Set(0, 0, 0), Vector3Set(0, 1, 0));
    Matrix4 expected = MatrixIdentity();
    expected._11 = -1.0f;
    expected._33 = -1.0f;
    expected._43 = -200.0f;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(view.m[row][column], expected.m[row][column]) << row << "," << column;
        }
    }
    float out[4];
    Transform(view, 0, 0, 0, out);
    EXPECT_EQ(out[2], -200.0f); // the target lies in front of the camera, at negative depth
}

TEST(Matrix, PerspectiveEntries) {
    Matrix4 p = MatrixPerspective(1.0f, 1.6f, 1.0f, 500.0f);
    EXPECT_EQ(p._11, 0x1.24e0c6p+0f);  // 1.1440548
    EXPECT_EQ(p._22, 0x1.d49ad8p+0f);  // 1.8304877
    EXPECT_EQ(p._33, -0x1.008356p+0f); // -1.0020040
    EXPECT_EQ(p._43, -0x1.008356p+0f);
    EXPECT_EQ(p._34, -1.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            bool set = (row == 0 && column == 0) || (row == 1 && column == 1) ||
                       (row == 2 && (column == 2 || column == 3)) || (row == 3 && column == 2);
            if (!set) {
                EXPECT_EQ(p.m[row][column], 0.0f) << row << "," << column;
            }
        }
    }
}

TEST(Matrix, PerspectiveMapsTheNearAndFarPlanesToDepthZeroAndOne) {
    Matrix4 p = MatrixPerspective(1.0f, 1.6f, 1.0f, 500.0f);
    float out[4];
    Transform(p, 0, 0, -1.0f, out);
    EXPECT_NEAR(out[2] / out[3], 0.0f, 1e-6);
    EXPECT_EQ(out[3], 1.0f);
    Transform(p, 0, 0, -500.0f, out);
    EXPECT_NEAR(out[2] / out[3], 1.0f, 1e-6);
}
