// A window's picture at the terminal's own pixels: the client area's cells as a rectangle of
// pixels, the presented picture stretched nearest-neighbour onto it as the desktop's window
// shows it (the letterbox bands and any other uncovered part black), so that every pixel is
// one of the picture's. A desktop pixel is (cell width / factor) by (cell height / 2 factor)
// terminal pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "compose.h"
#include "layout.h"
#include "terminal_query.h"

namespace standin::terminal {

// The pixels of one character cell: from the terminal's pixel size over its cells (TIOCGWINSZ,
// where it tells one), else from CSI 16 t, else from CSI 14 t's text area over its cells; none
// where nothing tells.
std::optional<PixelSize> cellPixels(std::optional<PixelSize> terminalPixels, int columns, int rows,
                                    const ImageAnswers& answers);

struct PixelPicture {
    CellBox cells; // where it lies on the grid
    int width = 0; // cells x the cell's pixels
    int height = 0;
    // Each pixel row is one of a few distinct rows (a picture's row stretched, or the bands'
    // black): row y is distinctRows[rowOf[y]], `width` pixels of X8R8G8B8.
    std::vector<std::uint32_t> distinctRows;
    std::vector<int> rowOf;
    // The stretch itself, over the window's picture `source` (`sourceWidth` pixels a row, valid
    // until the window's next present): the picture's column at each pixel column and its row at
    // each pixel row (-1 for none: black).
    const std::uint32_t* source = nullptr;
    int sourceWidth = 0;
    std::vector<int> sourceColumn;
    std::vector<int> sourceRow;
    // The distinct row of each picture row made so far (-1 for none), the stretch's room.
    std::vector<int> distinctOf;

    const std::uint32_t* row(int y) const {
        return distinctRows.data() + std::size_t(rowOf[std::size_t(y)]) * std::size_t(width);
    }
    int distinctRowCount() const { return width > 0 ? int(distinctRows.size() / width) : 0; }
};

// Stretches `window`'s latest picture over the cells `cells` of `layout` at `cell` pixels a
// cell, into `out` (whose room is kept from frame to frame); the distinct rows only
// `withDistinctRows` (else they are the black row alone, and every rowOf 0), for a reader of
// the stretch itself.
void stretchToPixels(const ShownWindow& window, const Layout& layout, PixelSize cell,
                     const CellBox& cells, PixelPicture& out, bool withDistinctRows = true);

} // namespace standin::terminal
