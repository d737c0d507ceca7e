// Matrix products for composing the world, view and projection transforms.
#include "raster/matrix.h"

namespace standin::raster {

Matrix identityMatrix() {
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix multiply(const Matrix& left, const Matrix& right) {
    Matrix product{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += left.m[row][k] * right.m[k][column];
            }
            product.m[row][column] = sum;
        }
    }
    return product;
}

} // namespace standin::raster
