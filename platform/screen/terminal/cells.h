// The character cells the terminal screen shows: a glyph with its two colours each, composed
// from the desktop's half-cells, the windows' frames and a message box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"

namespace standin::terminal {

constexpr char32_t upperHalf = U'\u2580'; // the upper half block
constexpr char32_t lowerHalf = U'\u2584'; // the lower half block
constexpr char32_t fullBlock = U'\u2588';
// The cell to the right of a character two columns wide, which the character covers.
constexpr char32_t wideRest = 0;

struct Cell {
    char32_t glyph = U' ';
    Colour foreground = defaultColour; // unused by a blank
    Colour background = defaultColour;

    // Whether the cell shows two pixels (a blank, a half or a full block), and their colours.
    bool halves(Colour& top, Colour& bottom) const {
        switch (glyph) {
        case U' ':
            top = bottom = background;
            return true;
        case U'\u2580':
            top = foreground;
            bottom = background;
            return true;
        case U'\u2584':
            top = background;
            bottom = foreground;
            return true;
        case U'\u2588':
            top = bottom = foreground;
            return true;
        default:
            return false;
        }
    }

    // The same on the screen, however it is drawn.
    bool operator==(const Cell& other) const {
        if (glyph == other.glyph && background == other.background &&
            foreground == other.foreground) {
            return true;
        }
        // Otherwise they look the same only as two pixels of the same colours.
        Colour top = 0, bottom = 0, otherTop = 0, otherBottom = 0;
        return halves(top, bottom) && other.halves(otherTop, otherBottom) && top == otherTop &&
               bottom == otherBottom;
    }
};

// The cell that shows two half-cells, `top` above `bottom`, with as few colours as it can.
inline Cell pixelCell(Colour top, Colour bottom) {
    // Chosen without branches: a picture's halves change unpredictably from cell to cell.
    const bool same = top == bottom;
    // The terminal's default foreground is no background colour: a half that shows the
    // default background is drawn as the block's background.
    const bool defaultTop = top == defaultColour;
    Cell cell;
    cell.glyph = same ? U' ' : defaultTop ? lowerHalf : upperHalf;
    cell.foreground = same ? defaultColour : defaultTop ? bottom : top;
    cell.background = same || defaultTop ? top : bottom;
    return cell;
}

struct CellGrid {
    int columns = 0;
    int rows = 0;
    std::vector<Cell> cells;

    CellGrid() = default;
    CellGrid(int columns, int rows)
        : columns(columns), rows(rows), cells(std::size_t(columns) * rows) {}

    bool contains(int column, int row) const {
        return column >= 0 && row >= 0 && column < columns && row < rows;
    }
    Cell& at(int column, int row) { return cells[std::size_t(row) * columns + column]; }
    const Cell& at(int column, int row) const { return cells[std::size_t(row) * columns + column]; }
    // Sets a cell; nothing where the grid ends.
    void put(int column, int row, Cell cell) {
        if (contains(column, row)) {
            at(column, row) = cell;
        }
    }
};

// The columns a terminal gives `c`: 2 for East Asian wide and full-width characters (and most
// emoji), 0 for those that combine with the one before, 1 for the others, by the C library's
// tables of Unicode.
int displayWidth(char32_t c);

// The length of the UTF-8 sequence that `lead` begins: 1 for ASCII, and for a byte that begins
// none.
int utf8Length(unsigned char lead);
// The characters of UTF-8 text (invalid bytes stand for themselves, as Latin-1).
std::vector<char32_t> decodeUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t c);
// Writes the UTF-8 of `c` at `out` (room for 4 bytes) and returns the end of it.
inline char* putUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | c >> 6);
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | c >> 12);
        *out++ = char(0x80 | (c >> 6 & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | c >> 18);
        *out++ = char(0x80 | (c >> 12 & 0x3F));
        *out++ = char(0x80 | (c >> 6 & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace standin::terminal
