/*
 * Builds the transforms for Direct3D's row vectors: identity, translation, turns about the axes,
 * product, view and projection. The builders start from Zero or MatrixIdentity and fill in only
 * the elements that differ, while MatrixMultiply writes all sixteen. Angles are in radians, and
 * trigonometry and products are worked in double before being rounded to float.
 */
#include "math/matrix4.h"

#include <cmath>

namespace {

Matrix4 Zero() {
    Matrix4 m;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            m.m[row][column] = 0.0f;
        }
    }
    return m;
}

} // namespace

Matrix4 MatrixIdentity() {
    Matrix4 m = Zero();
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

Matrix4 MatrixTranslation(float x, float y, float z) {
    Matrix4 m = MatrixIdentity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

namespace {

// A turn by `angle` that takes axis `from` towards axis `to` (0: x, 1: y, 2: z) for row vectors:
// from' = from cos + to sin. The negated sine is the exact negation of the stored sine.
Matrix4 Rotation(float angle, int from, int to) {
    float c = float(std::cos(double(angle)));
    float s = float(std::sin(double(angle)));
    Matrix4 m = MatrixIdentity();
    m.m[from][from] = c;
    m.m[from][to] = s;
    m.m[to][from] = -s;
    m.m[to][to] = c;
    return m;
}

} // namespace

Matrix4 MatrixRotationX(float angle) {
    return Rotation(angle, 1, 2);
}

Matrix4 MatrixRotationY(float angle) {
    // The axes go z to x, not x to z, to keep the cyclic order of the other two turns: a quarter
    // turn takes (0, 0, 1) to (1, 0, 0).
    return Rotation(angle, 2, 0);
}

Matrix4 MatrixRotationZ(float angle) {
    return Rotation(angle, 0, 1);
}

Matrix4 MatrixMultiply(Matrix4 a, Matrix4 b) {
    Matrix4 product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // The running sum is rounded to float after every addition.
                sum = float(double(sum) + double(a.m[i][k]) * b.m[k][j]);
            }
            product.m[i][j] = sum;
        }
    }
    return product;
}

Matrix4 MatrixLookAt(Vector3 eye, Vector3 target, Vector3 up) {
    // The eye and target must differ, and up must not be parallel to the line between them, or a
    // normalisation divides by zero.
    Vector3 forward = Vector3Normalize(Vector3Subtract(target, eye));
    Vector3 side = Vector3Cross(up, forward);
    Vector3 upward = Vector3Cross(forward, side);
    Vector3 sideUnit = Vector3Normalize(side);
    Vector3 upUnit = Vector3Normalize(upward);

    Matrix4 m = Zero();
    // Up cross forward points to the camera's left (up +y and forward -z give -x), so the first
    // column is negated to point right. That is also why _41 has no minus sign while _42 has one.
    m._11 = -sideUnit.x;
    m._21 = -sideUnit.y;
    m._31 = -sideUnit.z;
    m._12 = upUnit.x;
    m._22 = upUnit.y;
    m._32 = upUnit.z;
    m._13 = -forward.x;
    m._23 = -forward.y;
    m._33 = -forward.z;
    m._41 = Vector3Dot(sideUnit, eye);
    m._42 = -Vector3Dot(upUnit, eye);
    m._43 = Vector3Dot(forward, eye);
    m._44 = 1.0f;
    return m;
}

Matrix4 MatrixPerspective(float fovY, float aspect, float zNear, float zFar) {
    double halfAngle = fovY * 0.5;
    Matrix4 m = Zero();
    // This is the cotangent of half the angle, divided by the aspect: 90 degrees at 4:3 gives _22
    // = 1 and _11 = 0.75.
    m._11 = float(1.0 / (std::sin(halfAngle) / std::cos(halfAngle) * aspect));
    m._22 = float(1.0 / (std::sin(halfAngle) / std::cos(halfAngle)));
    // With _34 = -1, w becomes -z, and depth after the division runs from 0 at z = -zNear to 1 at
    // z = -zFar. The two distances must differ; 1 and 100 make both _33 and _43 about -1.0101.
    m._33 = float(double(zFar) / (double(zNear) - zFar));
    m._34 = -1.0f;
    m._43 = float(double(zFar) * zNear / (double(zNear) - zFar));
    return m;
}
