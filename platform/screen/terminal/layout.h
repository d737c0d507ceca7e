// Where the terminal screen's desktop lies on the character cells: each cell shows two square
// pixels (its upper and lower half), and each of those half-cells stands for a square of
// `factor` by `factor` desktop pixels.
#pragma once

#include <windows.h>

namespace standin::terminal {

struct Layout {
    int columns = 0;
    int rows = 0;
    int factor = 1;

    int halfCellsHigh() const { return 2 * rows; }
    // The desktop's size in pixels.
    int width() const { return columns * factor; }
    int height() const { return 2 * rows * factor; }
};

struct ClientSize {
    LONG width = 0;
    LONG height = 0;
};

// Half-cells [first, end) in one direction: those whose sampling point, the pixel nearest the
// half-cell's centre, lies inside the desktop pixels [from, to).
struct Span {
    int first = 0;
    int end = 0;
    bool empty() const { return end <= first; }
};
Span halfCellsOf(LONG from, LONG to, int factor);
// The desktop pixel that half-cell `index` shows.
inline int samplePixel(int index, int factor) {
    return index * factor + factor / 2;
}

// How far to move a client area [top, bottom) in desktop pixels, from its place `centredBy`
// pixels down, so that its half-cells fill whole cells: then the frame drawn around it in the
// cells above and below hugs the picture, with no blank half-cell on one side only. Of the
// moves within one cell that do, the one nearest `centredBy`; where none does, `centredBy`. The
// frame stays on the `rows` cells.
LONG evenVerticalMove(LONG top, LONG bottom, LONG centredBy, int factor, int rows);

// The client size of the window a desktop of this shape is made for: 640 pixels wide, 16:10, or
// 4:3 on a tall desktop (a height of at least 0.74 of the width), as on a monitor.
ClientSize referenceClient(int columns, int rows);

// The smallest whole factor at which a client area of `client` pixels, framed by one cell on
// every side, fits on `columns` x `rows` cells wherever the half-cells fall.
int fittingFactor(int columns, int rows, ClientSize client);

} // namespace standin::terminal
