// Composing the terminal screen's cells from its windows, their pictures and a message box.
#include "compose.h"

#include <algorithm>

#include "raster/stretch.h"
#include "rect.h"

namespace standin::terminal {
namespace {

// The characters of a frame: box-drawing ones, or ASCII where the terminal draws those two
// columns wide.
struct FrameGlyphs {
    char32_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight, ellipsis;
};
constexpr FrameGlyphs boxGlyphs = {U'\u2500', U'\u2502', U'\u250C', U'\u2510',
                                   U'\u2514', U'\u2518', U'\u2026'};
constexpr FrameGlyphs asciiGlyphs = {U'-', U'|', U'+', U'+', U'+', U'+', U'~'};

bool shown(const WindowState& window) {
    return window.visible && !window.minimized;
}

// Control characters (C0, DEL, C1) would reach the terminal as controls: they are left out,
// but for line breaks where `keepLineBreaks`; and so are characters that combine with the one
// before (a cell holds one character). Where `asciiOnly`, the others beyond ASCII become '?'.
std::vector<char32_t> printable(const std::vector<char32_t>& text, bool keepLineBreaks = false,
                                bool asciiOnly = false) {
    std::vector<char32_t> out;
    for (char32_t c : text) {
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        if (keepLineBreaks && c == U'\n') {
            out.push_back(c);
        } else if (!control && displayWidth(c) > 0) {
            out.push_back(asciiOnly && c >= 0x80 ? U'?' : c);
        }
    }
    return out;
}

// The columns `text` takes.
int columnsOf(const std::vector<char32_t>& text) {
    int columns = 0;
    for (char32_t c : text) {
        columns += displayWidth(c);
    }
    return columns;
}

Cell text(char32_t glyph) {
    return {glyph, defaultColour, defaultColour};
}

// Writes `text` from `column` on in `row`, a character two columns wide in two cells, up to
// (not including) column `end`.
void putText(CellGrid& grid, int column, int row, const std::vector<char32_t>& characters,
             int end) {
    for (char32_t c : characters) {
        const int width = displayWidth(c);
        if (column + width > end) {
            return;
        }
        grid.put(column, row, text(c));
        if (width == 2) {
            grid.put(column + 1, row, text(wideRest));
        }
        column += width;
    }
}

// A box's edges around the cells [left, right) x [top, bottom), with `title` in the top edge
// after a corner and a line, cut short with an ellipsis where it does not fit.
void drawFrame(CellGrid& grid, int left, int top, int right, int bottom,
               const std::vector<char32_t>& title, const FrameGlyphs& g) {
    for (int column = left; column < right; ++column) {
        grid.put(column, top - 1, text(g.horizontal));
        grid.put(column, bottom, text(g.horizontal));
    }
    for (int row = top; row < bottom; ++row) {
        grid.put(left - 1, row, text(g.vertical));
        grid.put(right, row, text(g.vertical));
    }
    grid.put(left - 1, top - 1, text(g.topLeft));
    grid.put(right, top - 1, text(g.topRight));
    grid.put(left - 1, bottom, text(g.bottomLeft));
    grid.put(right, bottom, text(g.bottomRight));
    if (title.empty()) {
        return;
    }
    // "─ title ─": a line before the title and a space on each side of it.
    const int room = right - left - 4;
    if (room < 1) {
        return;
    }
    // Only ASCII is surely one column wide where the terminal draws the frame's characters
    // two columns wide.
    std::vector<char32_t> shownTitle = printable(title, false, g.ellipsis == asciiGlyphs.ellipsis);
    if (columnsOf(shownTitle) > room) {
        while (!shownTitle.empty() && columnsOf(shownTitle) > room - 1) {
            shownTitle.pop_back();
        }
        shownTitle.push_back(g.ellipsis);
    }
    const int column = left + 1;
    grid.put(column, top - 1, text(U' '));
    putText(grid, column + 1, top - 1, shownTitle, right);
    grid.put(column + 1 + columnsOf(shownTitle), top - 1, text(U' '));
}

// `text` in lines of at most `width` columns, broken at spaces where it can be.
std::vector<std::vector<char32_t>> wrap(const std::vector<char32_t>& text, int width) {
    std::vector<std::vector<char32_t>> lines;
    std::vector<char32_t> line;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U'\n') {
            lines.push_back(line);
            line.clear();
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != U' ' && text[end] != U'\n') {
            ++end;
        }
        std::vector<char32_t> word(text.begin() + long(i), text.begin() + long(end));
        const int needed = columnsOf(word) + (line.empty() ? 0 : 1);
        if (!line.empty() && columnsOf(line) + needed > width) {
            lines.push_back(line);
            line.clear();
        }
        for (char32_t c : word) {
            if (!line.empty() && columnsOf(line) + displayWidth(c) > width) {
                lines.push_back(line);
                line.clear();
            }
            line.push_back(c);
        }
        i = end;
        if (i < text.size() && text[i] == U' ') {
            if (!line.empty() && columnsOf(line) < width) {
                line.push_back(U' ');
            }
            ++i;
        }
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    for (auto& l : lines) {
        while (!l.empty() && l.back() == U' ') {
            l.pop_back();
        }
    }
    return lines;
}

// The half-cells on the grid whose sampling points lie inside `area`, in desktop pixels.
raster::Rect halfCellsIn(const raster::Rect& area, const Layout& layout) {
    const Span across = halfCellsOf(area.left, area.right, layout.factor);
    const Span down = halfCellsOf(area.top, area.bottom, layout.factor);
    return raster::intersect({across.first, down.first, across.end, down.end},
                             {0, 0, layout.columns, layout.halfCellsHigh()});
}

} // namespace

CellBox clientCells(const RECT& client, int factor) {
    const Span across = halfCellsOf(client.left, client.right, factor);
    const Span down = halfCellsOf(client.top, client.bottom, factor);
    if (across.empty() || down.empty()) {
        return {};
    }
    // Row r holds half-cells 2r and 2r + 1.
    const int top = down.first >= 0 ? down.first / 2 : -((1 - down.first) / 2);
    const int bottom = (down.end + 1) / 2;
    return {across.first, top, across.end, bottom};
}

void Composer::planPaints(const Layout& layout, const std::vector<ShownWindow>& windows,
                          ColourMode mode) {
    paints_.clear();
    sourceColumns_.clear();
    for (const ShownWindow& window : windows) {
        if (!shown(window.state)) {
            continue;
        }
        WindowPaint paint;
        paint.window = &window;
        if (window.state.blackBackground) {
            paint.background = halfCellsIn(toRasterRect(window.state.client), layout);
            // One mix for all of it, looked up once.
            if (mode != ColourMode::TrueColour && !paint.background.empty()) {
                paint.black = palette_.mixFor(0);
            }
        }
        const RECT& to = window.destination;
        // The picture shows inside both its destination and its window's client area.
        const raster::Rect picture =
            window.pixels.empty() || isEmptyRect(to)
                ? raster::Rect{}
                : halfCellsIn(
                      raster::intersect(toRasterRect(to), toRasterRect(window.state.client)),
                      layout);
        if (!picture.empty()) {
            paint.picture = picture;
            // A half-cell takes the picture's pixel that the stretch puts at its sampling point.
            paint.firstSourceColumn = sourceColumns_.size();
            for (int x = paint.picture.left; x < paint.picture.right; ++x) {
                sourceColumns_.push_back(raster::nearestSource(
                    samplePixel(x, layout.factor) - to.left, window.pictureWidth, rectWidth(to)));
            }
        }
        const CellBox& image = window.imageCells;
        paint.image = {image.left, 2 * image.top, image.right, 2 * image.bottom};
        if (!paint.background.empty() || !paint.picture.empty()) {
            paints_.push_back(paint);
        }
    }
}

void Composer::samplePictureRow(const WindowPaint& paint, const Layout& layout, int y,
                                ColourMode mode, Colour* out) {
    const ShownWindow& window = *paint.window;
    const RECT& to = window.destination;
    const int sourceRow = raster::nearestSource(samplePixel(y, layout.factor) - to.top,
                                                window.pictureHeight, rectHeight(to));
    const std::uint32_t* source =
        window.pixels.data() + std::size_t(sourceRow) * std::size_t(window.pictureWidth);
    const int* columns = sourceColumns_.data() + paint.firstSourceColumn - paint.picture.left;
    const int left = paint.picture.left, right = paint.picture.right;
    if (mode == ColourMode::TrueColour) {
        for (int x = left; x < right; ++x) {
            out[x] = source[columns[x]] & 0xFFFFFF;
        }
        return;
    }
    ShownPixel* last = lastShown_.data() + std::size_t(y) * std::size_t(layout.columns);
    for (int x = left; x < right; ++x) {
        const std::uint32_t rgb = source[columns[x]] & 0xFFFFFF;
        if (last[x].rgb != rgb) {
            last[x] = {rgb, paletteColourFor(rgb, x, y)};
        }
        out[x] = last[x].colour;
    }
}

void Composer::paintHalfRow(const Layout& layout, int y, ColourMode mode, Colour* out) {
    std::fill(out, out + layout.columns, defaultColour);
    for (const WindowPaint& paint : paints_) {
        const raster::Rect& black = paint.background;
        const raster::Rect& image = paint.image;
        const bool inImage = y >= image.top && y < image.bottom && !image.empty();
        const auto covered = [&](const raster::Rect& r) {
            return r.empty() || (image.left <= r.left && image.right >= r.right);
        };
        if (inImage && covered(black) && covered(paint.picture)) {
            std::fill(out + image.left, out + image.right, defaultColour);
            continue; // the image covers all it would paint on this row
        }
        const bool picture = y >= paint.picture.top && y < paint.picture.bottom;
        const auto paintBlack = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                out[x] = mode == ColourMode::TrueColour
                             ? 0
                             : paletteFlag | Colour(entryAt(paint.black, x, y));
            }
        };
        if (y >= black.top && y < black.bottom) {
            if (picture) {
                // Only where the window's own picture does not cover it.
                paintBlack(black.left, std::min(black.right, paint.picture.left));
                paintBlack(std::max(black.left, paint.picture.right), black.right);
            } else {
                paintBlack(black.left, black.right);
            }
        }
        if (picture) {
            samplePictureRow(paint, layout, y, mode, out);
        }
        if (inImage) {
            std::fill(out + image.left, out + image.right, defaultColour);
        }
    }
}

void Composer::compose(const Layout& layout, const std::vector<ShownWindow>& windows,
                       ColourMode mode, const BoxText* box, CellGrid& grid) {
    const int columns = layout.columns;
    const std::size_t halfCells = std::size_t(columns) * std::size_t(layout.halfCellsHigh());
    if (mode != ColourMode::TrueColour) {
        if (palette_.useMode(mode) || lastShown_.size() != halfCells ||
            lastShownColumns_ != columns) {
            lastShown_.assign(halfCells, ShownPixel{});
            lastShownColumns_ = columns;
        }
    }
    if (grid.columns != columns || grid.rows != layout.rows) {
        grid = CellGrid(columns, layout.rows);
    }
    planPaints(layout, windows, mode);

    // A row of cells at a time, from its two half-cell rows while they are in the cache.
    halfRows_.resize(2 * std::size_t(columns));
    Colour* top = halfRows_.data();
    Colour* bottom = top + columns;
    for (int row = 0; row < layout.rows; ++row) {
        paintHalfRow(layout, 2 * row, mode, top);
        Cell* out = grid.cells.data() + std::size_t(row) * std::size_t(columns);
        if (narrowGlyphs_) {
            // Without half blocks a cell shows one pixel, the upper one.
            for (int column = 0; column < columns; ++column) {
                out[column] = pixelCell(top[column], top[column]);
            }
            continue;
        }
        paintHalfRow(layout, 2 * row + 1, mode, bottom);
        for (int column = 0; column < columns; ++column) {
            out[column] = pixelCell(top[column], bottom[column]);
        }
    }

    for (const ShownWindow& window : windows) {
        if (!shown(window.state) || window.state.form != WindowForm::Framed) {
            continue;
        }
        const CellBox cells = clientCells(window.state.client, layout.factor);
        if (!cells.empty()) {
            drawFrame(grid, cells.left, cells.top, cells.right, cells.bottom, window.title,
                      narrowGlyphs_ ? asciiGlyphs : boxGlyphs);
        }
    }
    if (box) {
        drawMessageBox(grid, *box, narrowGlyphs_);
    }
}

void drawMessageBox(CellGrid& grid, const BoxText& box, bool narrowGlyphs) {
    const std::vector<char32_t> caption = decodeUtf8(box.caption);
    const std::vector<char32_t> message = printable(decodeUtf8(box.text), true, narrowGlyphs);
    constexpr char32_t ok[] = U"[ OK ]";
    const int okWidth = int(std::size(ok)) - 1;
    // The inside: the text, at most 60 columns and as wide as the terminal allows with a
    // margin of one column on each side inside the edges and one outside.
    const int widest = std::max(1, std::min(60, grid.columns - 6));
    const auto lines = wrap(message, widest);
    int inner = std::max<int>(okWidth, columnsOf(printable(caption)) + 4);
    for (const auto& line : lines) {
        inner = std::max<int>(inner, columnsOf(line));
    }
    inner = std::min(inner, widest);
    const int width = inner + 2;                 // with a margin on each side
    const int height = int(lines.size()) + 4;    // a blank line, the text, a blank line, OK, ...
    const int left = (grid.columns - width) / 2; // the inside's columns [left, left + width)
    const int top = (grid.rows - height) / 2;
    for (int row = top; row < top + height; ++row) {
        for (int column = left; column < left + width; ++column) {
            grid.put(column, row, text(U' '));
        }
    }
    drawFrame(grid, left, top, left + width, top + height, caption,
              narrowGlyphs ? asciiGlyphs : boxGlyphs);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        putText(grid, left + 1, top + 1 + int(i), lines[i], left + width);
    }
    int column = left + (width - okWidth) / 2;
    for (int i = 0; i < okWidth; ++i) {
        grid.put(column++, top + height - 2, text(ok[i]));
    }
}

} // namespace standin::terminal
