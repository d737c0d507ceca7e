// 4x4 matrices in Direct3D's row-vector convention (p' = p x M, translation in the fourth row),
// with the memory layout of D3DMATRIX so that they go to SetTransform unchanged.
#pragma once

#include <d3d8.h>

#include "math/vector3.h"

typedef D3DMATRIX Matrix4;

Matrix4 MatrixIdentity();
Matrix4 MatrixTranslation(float x, float y, float z);
Matrix4 MatrixRotationX(float angle);
Matrix4 MatrixRotationY(float angle);
Matrix4 MatrixRotationZ(float angle);
// a x b: with row vectors, a applies first and b second.
Matrix4 MatrixMultiply(Matrix4 a, Matrix4 b);
// Right-handed view and projection: the camera looks down its own negative z axis.
Matrix4 MatrixLookAt(Vector3 eye, Vector3 target, Vector3 up);
Matrix4 MatrixPerspective(float fovY, float aspect, float zNear, float zFar);
