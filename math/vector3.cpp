/*
 * Does the arithmetic on three-component vectors, taking and returning them by value so that no
 * argument is changed.
 */
#include "math/vector3.h"

#include <cmath>

// Intermediate sums and products are formed in double; every component is rounded to float once.

Vector3 Vector3Set(float x, float y, float z) {
    Vector3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

Vector3 Vector3Subtract(Vector3 a, Vector3 b) {
    return Vector3Set(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Vector3Dot(Vector3 a, Vector3 b) {
    double sum = (double(a.x) * b.x + double(a.y) * b.y) + double(a.z) * b.z;
    return float(sum);
}

Vector3 Vector3Cross(Vector3 a, Vector3 b) {
    return Vector3Set(float(double(a.y) * b.z - double(a.z) * b.y),
                      float(double(a.z) * b.x - double(a.x) * b.z),
                      float(double(a.x) * b.y - double(a.y) * b.x));
}

// The length must not be zero, as it divides each component. It is rounded to float before the
// divisions; (3, 0, 4) has length 5 and gives about (0.6, 0, 0.8).
Vector3 Vector3Normalize(Vector3 v) {
    double squares = (double(v.x) * v.x + double(v.y) * v.y) + double(v.z) * v.z;
    float length = float(std::sqrt(squares));
    return Vector3Set(v.x / length, v.y / length, v.z / length);
}
