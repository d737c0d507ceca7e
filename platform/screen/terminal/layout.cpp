// The terminal screen's desktop on the character cells: the factor and the half-cells that a
// rectangle of desktop pixels covers.
#include "layout.h"

namespace standin::terminal {
namespace {

// The smallest integer at least a / b, for b > 0.
LONG ceilDiv(LONG a, LONG b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The most half-cells that `pixels` desktop pixels can cover, wherever they start.
int widestCover(LONG pixels, int factor) {
    return int(ceilDiv(pixels, factor));
}

} // namespace

Span halfCellsOf(LONG from, LONG to, int factor) {
    const LONG half = factor / 2;
    return {int(ceilDiv(from - half, factor)), int(ceilDiv(to - half, factor))};
}

LONG evenVerticalMove(LONG top, LONG bottom, LONG centredBy, int factor, int rows) {
    const LONG cell = 2 * LONG(factor);
    LONG best = centredBy;
    LONG bestDistance = cell + 1;
    for (LONG move = centredBy - cell; move <= centredBy + cell; ++move) {
        const Span span = halfCellsOf(top + move, bottom + move, factor);
        const bool whole = span.first % 2 == 0 && span.end % 2 == 0;
        // The frame's edges lie in the rows above and below the client area's.
        const bool fits = span.first >= 2 && span.end / 2 + 1 <= rows;
        const LONG distance = move > centredBy ? move - centredBy : centredBy - move;
        if (whole && fits && distance < bestDistance) {
            best = move;
            bestDistance = distance;
        }
    }
    return best;
}

ClientSize referenceClient(int columns, int rows) {
    // The desktop is columns x (2 * rows) half-cells; the factor scales both alike.
    const bool tall = 50LL * (2 * rows) >= 37LL * columns;
    return {640, tall ? 480 : 400};
}

int fittingFactor(int columns, int rows, ClientSize client) {
    constexpr int largest = 4096;
    for (int factor = 1; factor < largest; ++factor) {
        const int wide = widestCover(client.width, factor) + 2;
        // An odd number of half-cells, or a start in a cell's lower half, takes one row more;
        // the title bar puts a centred window's client area a little below the centre, which
        // takes one more.
        const int high = (widestCover(client.height, factor) + 2) / 2 + 2 + 1;
        if (wide <= columns && high <= rows) {
            return factor;
        }
    }
    return largest;
}

} // namespace standin::terminal
