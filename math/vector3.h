// Three-component vectors of 32-bit floats.
#pragma once

struct Vector3 {
    float x;
    float y;
    float z;
};

Vector3 Vector3Set(float x, float y, float z);
Vector3 Vector3Normalize(Vector3 v);
Vector3 Vector3Subtract(Vector3 a, Vector3 b);
float Vector3Dot(Vector3 a, Vector3 b);
// The order matters: x cross y is +z, y cross x is -z.
Vector3 Vector3Cross(Vector3 a, Vector3 b);
