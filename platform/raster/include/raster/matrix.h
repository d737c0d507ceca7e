// 4x4 matrices in the row-vector convention: a point p becomes p * M.
#pragma once

namespace standin::raster {

struct Matrix {
    float m[4][4];
};

Matrix identityMatrix();
Matrix multiply(const Matrix& left, const Matrix& right); // left first, then right

} // namespace standin::raster
