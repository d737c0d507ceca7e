// The terminal screen's frame encoder: the changed cells, with ECMA-48 cursor moves (CUP, CUF)
// and colours (SGR 38/48 with 2 for 24-bit colour or 5 for a palette entry, 39/49 for the
// defaults).
#include "encoder.h"

#include <array>
#include <charconv>
#include <cstring>

namespace standin::terminal {
namespace {

// More than the most that one changed cell adds: a cursor move (CUP of two ints, 24 bytes) or
// the cells of a gap drawn again instead (fewer than a move's 6), both colours in 24 bits (36)
// and a glyph (4); and the few bytes that putSmall writes beyond its digits.
constexpr std::size_t mostBytesPerCell = 80;

static_assert(sizeof(Cell) == sizeof(char32_t) + 2 * sizeof(Colour),
              "cells without padding: equal cells have equal bytes");

template <std::size_t N> char* put(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

char* putNumber(char* p, int value) {
    return std::to_chars(p, p + 11, value).ptr;
}

// The digits of 0..255 (colour channels, palette entries, SGR codes): one table lookup, four
// bytes written of which the first `length` count.
struct Digits {
    char text[4];
    unsigned char length;
};
constexpr std::array<Digits, 256> smallNumbers = [] {
    std::array<Digits, 256> table{};
    for (int value = 0; value < 256; ++value) {
        Digits& digits = table[std::size_t(value)];
        if (value >= 100) {
            digits.text[digits.length++] = char('0' + value / 100);
        }
        if (value >= 10) {
            digits.text[digits.length++] = char('0' + value / 10 % 10);
        }
        digits.text[digits.length++] = char('0' + value % 10);
    }
    return table;
}();

char* putSmall(char* p, unsigned value) {
    const Digits& digits = smallNumbers[value];
    std::memcpy(p, digits.text, sizeof digits.text);
    return p + digits.length;
}

int glyphBytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// One of the 16 basic colours' bright half (entries 8 to 15), which the Linux console shows only
// as a foreground, with bold; neither the default colour nor an unknown one is.
bool isBright(Colour c) {
    return (c & 0xFF000000) == paletteFlag && (c & 0xF) >= 8;
}
// A bright colour's normal form: the entry 8 below it.
Colour normalForm(Colour c) {
    return paletteFlag | ((c & 0xF) - 8);
}

} // namespace

// The ways to draw a cell that look the same: two pixels show as the upper half block in the
// top colour on the bottom one, or as the lower half block the other way round; two of one
// colour as a blank on it, or as a full block in it. The terminal's default foreground is no
// background colour, so a default half is always the background. The first of each pair, the
// one pixelCell makes, is kept unless the other needs fewer colour changes.
Cell Encoder::cheapestForm(const Cell& cell) const {
    Colour top, bottom;
    if (!cell.halves(top, bottom)) {
        return cell;
    }
    if (mode_ == ColourMode::LinuxConsole) {
        return consoleForm(top, bottom);
    }
    const Cell first = pixelCell(top, bottom);
    if (top == defaultColour || bottom == defaultColour) {
        return first;
    }
    if (top == bottom) {
        // A blank in the background: a full block in the foreground over some other background
        // would save a colour, but a terminal whose font lacks the block shows that background
        // instead, long after its cell was drawn.
        return first;
    }
    const Cell second{lowerHalf, bottom, top};
    const int firstCost = int(pen_.needsForeground(first)) + int(pen_.needsBackground(first));
    const int secondCost = int(pen_.needsForeground(second)) + int(pen_.needsBackground(second));
    return secondCost < firstCost ? second : first;
}

// On the Linux console a background is one of the 8 normal colours, and a bright colour shows
// only as a foreground: two pixels of one bright colour as a full block, a bright one with
// another as the half block whose foreground it is, and of two bright ones the lower is drawn
// as its normal form.
Cell Encoder::consoleForm(Colour top, Colour bottom) const {
    if (top == bottom) {
        if (!isBright(top)) {
            return {U' ', defaultColour, top};
        }
        return blocks_ ? Cell{fullBlock, top, defaultColour}
                       : Cell{U' ', defaultColour, normalForm(top)};
    }
    const Cell upper = pixelCell(top, bottom);
    if (top == defaultColour || bottom == defaultColour) {
        return upper; // the default half is the background
    }
    const Cell lower{lowerHalf, bottom, top};
    if (!isBright(bottom) && !isBright(top)) {
        const int upperCost = int(pen_.needsForeground(upper)) + int(pen_.needsBackground(upper));
        const int lowerCost = int(pen_.needsForeground(lower)) + int(pen_.needsBackground(lower));
        return lowerCost < upperCost ? lower : upper;
    }
    if (!isBright(bottom)) {
        return upper;
    }
    if (!isBright(top)) {
        return lower;
    }
    return {upperHalf, top, normalForm(bottom)};
}

void Encoder::forget() {
    shown_ = {};
    pen_ = Pen{};
    cursorColumn_ = cursorRow_ = -1;
}

char* Encoder::putColour(Colour colour, bool foreground, char* p) const {
    if (mode_ == ColourMode::LinuxConsole && foreground) {
        // Bold is the bright half of the foregrounds, and off for the others and the default.
        const bool bright = isBright(colour);
        const bool boldBefore = isBright(pen_.foreground);
        if (bright && !boldBefore) {
            p = put(p, "1;");
        } else if (!bright && (boldBefore || pen_.foreground == Pen::unknownColour)) {
            p = put(p, "22;");
        }
        return colour == defaultColour ? put(p, "39") : putSmall(p, 30 + (colour & 7));
    }
    if (colour == defaultColour) {
        return foreground ? put(p, "39") : put(p, "49");
    }
    if ((colour & paletteFlag) && basicColours(mode_)) {
        // 30-37 and 90-97 for a foreground, 40-47 and 100-107 for a background (on the Linux
        // console only 40-47 come here).
        const unsigned index = colour & 0xF;
        return putSmall(p, (index < 8 ? 30 : 90 - 8) + (foreground ? 0 : 10) + index);
    }
    p = foreground ? put(p, "38;") : put(p, "48;");
    if (colour & paletteFlag) {
        p = put(p, "5;");
        return putSmall(p, colour & 0xFF);
    }
    p = put(p, "2;");
    p = putSmall(p, colour >> 16 & 0xFF);
    *p++ = ';';
    p = putSmall(p, colour >> 8 & 0xFF);
    *p++ = ';';
    return putSmall(p, colour & 0xFF);
}

char* Encoder::setColours(const Cell& cell, char* p) {
    const bool foreground = pen_.needsForeground(cell);
    const bool background = pen_.needsBackground(cell);
    if (!foreground && !background) {
        return p;
    }
    p = put(p, "\x1b[");
    if (foreground) {
        p = putColour(cell.foreground, true, p);
        pen_.foreground = cell.foreground;
    }
    if (background) {
        if (foreground) {
            *p++ = ';';
        }
        p = putColour(cell.background, false, p);
        pen_.background = cell.background;
    }
    *p++ = 'm';
    return p;
}

char* Encoder::moveTo(int column, int row, const Cell* rowCells, char* p) {
    if (row == cursorRow_ && column == cursorColumn_) {
        return p;
    }
    if (row == cursorRow_ && column > cursorColumn_ && cursorColumn_ >= 0) {
        // Over a short gap, drawing the unchanged cells again may be cheaper than a move, when
        // they need no change of colour.
        const int gap = column - cursorColumn_;
        const int moveBytes = gap == 1 ? 3 : gap < 10 ? 4 : gap < 100 ? 5 : 6;
        int drawBytes = 0;
        for (int c = cursorColumn_; c < column && drawBytes <= moveBytes; ++c) {
            const Cell cell = cheapestForm(rowCells[c]);
            const bool free = !pen_.needsForeground(cell) && !pen_.needsBackground(cell) &&
                              cell.glyph != wideRest && displayWidth(cell.glyph) == 1;
            drawBytes += free ? glyphBytes(cell.glyph) : moveBytes + 1;
        }
        if (drawBytes < moveBytes) {
            for (int c = cursorColumn_; c < column; ++c) {
                p = putUtf8(p, cheapestForm(rowCells[c]).glyph);
            }
        } else {
            p = put(p, "\x1b[");
            if (gap > 1) {
                p = putNumber(p, gap);
            }
            *p++ = 'C';
        }
    } else {
        p = put(p, "\x1b[");
        p = putNumber(p, row + 1);
        *p++ = ';';
        p = putNumber(p, column + 1);
        *p++ = 'H';
    }
    cursorColumn_ = column;
    cursorRow_ = row;
    return p;
}

void Encoder::encode(const CellGrid& next, std::string& out) {
    // Every cell is drawn when the grid changes size, as from the empty one that forget() leaves
    // (an empty frame has nothing to draw either way).
    const bool all = shown_.columns != next.columns || shown_.rows != next.rows;
    if (all) {
        cursorColumn_ = cursorRow_ = -1;
        shown_ = next;
    }
    const std::size_t rowRoom = std::size_t(next.columns) * mostBytesPerCell;
    std::size_t used = 0;
    for (int row = 0; row < next.rows; ++row) {
        if (bytes_.size() - used < rowRoom) {
            bytes_.resize(std::max(2 * bytes_.size(), used + rowRoom));
        }
        char* const start = bytes_.data();
        char* p = start + used;
        const Cell* nextRow = &next.at(0, row);
        Cell* shownRow = &shown_.at(0, row);
        // Most rows of a steady frame have not changed at all.
        if (!all && std::memcmp(nextRow, shownRow, sizeof(Cell) * std::size_t(next.columns)) == 0) {
            continue;
        }
        for (int column = 0; column < next.columns; ++column) {
            // What the terminal shows is kept as the composer made it, so that a cell that
            // stays is found by its bytes alone.
            const Cell& cell = nextRow[column];
            Cell& shown = shownRow[column];
            const bool same = cell.glyph == shown.glyph && cell.foreground == shown.foreground &&
                              cell.background == shown.background;
            if (!all && (same || cell == shown)) {
                continue;
            }
            shown = cell;
            if (cell.glyph == wideRest) {
                continue; // drawn with the wide character before it
            }
            p = moveTo(column, row, nextRow, p);
            const Cell form = cheapestForm(cell);
            p = setColours(form, p);
            p = putUtf8(p, form.glyph);
            // At the last column the cursor waits for the next character: its place is unsure.
            const bool wide = column + 1 < next.columns && nextRow[column + 1].glyph == wideRest;
            cursorColumn_ += wide ? 2 : 1;
            if (cursorColumn_ >= next.columns) {
                cursorColumn_ = cursorRow_ = -1;
            }
        }
        used = std::size_t(p - start);
    }
    // Nothing is left bold between frames: the foreground that bold made bright goes back to
    // its normal form.
    const Colour fg = pen_.foreground;
    if (mode_ == ColourMode::LinuxConsole && used > 0 && isBright(fg)) {
        constexpr char boldOff[] = "\x1b[22m";
        out.append(bytes_.data(), used);
        out.append(boldOff);
        pen_.foreground = normalForm(fg);
        return;
    }
    out.append(bytes_.data(), used);
}

} // namespace standin::terminal
