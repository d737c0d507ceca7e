// The nearest-neighbour stretch of a window's picture to the terminal's pixels, row by distinct
// row: the picture's rows repeat over the pixel rows they cover, and are made once each.
#include "pixel_picture.h"

#include <algorithm>

#include "raster/stretch.h"
#include "rect.h"

namespace standin::terminal {
namespace {

constexpr std::uint32_t black = 0;

// floor(value * numerator / denominator + 1/2), for a positive denominator: a desktop
// coordinate in terminal pixels, rounded to the nearest.
int scaled(LONG value, int numerator, int denominator) {
    const long long twice = 2LL * value * numerator + denominator;
    const long long d = 2LL * denominator;
    return int(twice >= 0 ? twice / d : -((-twice + d - 1) / d));
}

} // namespace

std::optional<PixelSize> cellPixels(std::optional<PixelSize> terminalPixels, int columns, int rows,
                                    const ImageAnswers& answers) {
    if (columns <= 0 || rows <= 0) {
        return std::nullopt;
    }
    // A text area's pixels may hold a border or padding beside its cells: fewer than a cell.
    auto over = [&](PixelSize area) -> std::optional<PixelSize> {
        const PixelSize cell{area.width / columns, area.height / rows};
        return cell.width > 0 && cell.height > 0 ? std::optional(cell) : std::nullopt;
    };
    if (terminalPixels) {
        if (auto cell = over(*terminalPixels)) {
            return cell;
        }
    }
    if (answers.cell) {
        return answers.cell;
    }
    if (answers.window) {
        return over(*answers.window);
    }
    return std::nullopt;
}

void stretchToPixels(const ShownWindow& window, const Layout& layout, PixelSize cell,
                     const CellBox& cells, PixelPicture& out, bool withDistinctRows) {
    const int factor = layout.factor;
    out.cells = cells;
    out.width = cells.width() * cell.width;
    out.height = cells.height() * cell.height;
    const int left = cells.left * cell.width, top = cells.top * cell.height;
    // The destination in terminal pixels, from the picture's own left and top.
    const RECT& to = window.destination;
    const int toLeft = scaled(to.left, cell.width, factor) - left;
    const int toRight = scaled(to.right, cell.width, factor) - left;
    const int toTop = scaled(to.top, cell.height, 2 * factor) - top;
    const int toBottom = scaled(to.bottom, cell.height, 2 * factor) - top;
    const int pictureWidth = window.pictureWidth, pictureHeight = window.pictureHeight;
    const bool shown = !window.pixels.empty() && toRight > toLeft && toBottom > toTop;

    // The black row first; then each picture row the pixel rows show, once.
    out.distinctRows.assign(std::size_t(out.width), black);
    out.rowOf.assign(std::size_t(out.height), 0);
    out.source = window.pixels.data();
    out.sourceWidth = pictureWidth;
    out.sourceRow.assign(std::size_t(out.height), -1);
    if (!shown) {
        out.sourceColumn.assign(std::size_t(out.width), -1);
        return;
    }
    std::vector<int>& sourceColumn = out.sourceColumn;
    std::vector<int>& distinctOf = out.distinctOf;
    sourceColumn.resize(std::size_t(out.width));
    for (int x = 0; x < out.width; ++x) {
        sourceColumn[std::size_t(x)] =
            x >= toLeft && x < toRight
                ? raster::nearestSource(x - toLeft, pictureWidth, toRight - toLeft)
                : -1;
    }
    distinctOf.assign(std::size_t(pictureHeight), -1);
    for (int y = std::max(0, toTop); y < std::min(out.height, toBottom); ++y) {
        const int source = raster::nearestSource(y - toTop, pictureHeight, toBottom - toTop);
        out.sourceRow[std::size_t(y)] = source;
        if (!withDistinctRows) {
            continue;
        }
        int& distinct = distinctOf[std::size_t(source)];
        if (distinct < 0) {
            distinct = out.distinctRowCount();
            const std::size_t start = out.distinctRows.size();
            out.distinctRows.resize(start + std::size_t(out.width));
            const std::uint32_t* from =
                window.pixels.data() + std::size_t(source) * std::size_t(pictureWidth);
            std::uint32_t* row = out.distinctRows.data() + start;
            for (int x = 0; x < out.width; ++x) {
                const int column = sourceColumn[std::size_t(x)];
                row[x] = column < 0 ? black : from[column] & 0xFFFFFF;
            }
        }
        out.rowOf[std::size_t(y)] = distinct;
    }
}

} // namespace standin::terminal
