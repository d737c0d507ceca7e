// The terminal screen's frame encoder: the changed cells, with ECMA-48 cursor moves (CUP, CUF)
// and colours (SGR 38/48 with 2 for 24-bit colour or 5 for a palette entry, 39/49 for the
// defaults).
#include "encoder.h"

#include <charconv>

namespace standin::terminal {
namespace {

void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

int glyphBytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The ways to draw a cell that look the same: two pixels show as the upper half block in the
// top colour on the bottom one, or as the lower half block the other way round; two of one
// colour as a blank on it, or as a full block in it. The terminal's default foreground is no
// background colour, so a default half is always the background. The first is the one pixelCell
// makes.
int forms(const Cell& cell, Cell (&out)[2]) {
    Colour top, bottom;
    if (!cell.halves(top, bottom)) {
        out[0] = cell;
        return 1;
    }
    out[0] = pixelCell(top, bottom);
    if (top == defaultColour || bottom == defaultColour) {
        return 1;
    }
    out[1] = top == bottom ? Cell{fullBlock, top, defaultColour} : Cell{lowerHalf, bottom, top};
    return 2;
}

} // namespace

// A blank shows no foreground, a full block no background.
bool Encoder::Pen::needsForeground(const Cell& cell) const {
    return cell.glyph != U' ' && (!foregroundKnown || cell.foreground != foreground);
}

bool Encoder::Pen::needsBackground(const Cell& cell) const {
    return cell.glyph != fullBlock && (!backgroundKnown || cell.background != background);
}

int Encoder::Pen::cost(const Cell& cell) const {
    return int(needsForeground(cell)) + int(needsBackground(cell));
}

Encoder::Pen Encoder::Pen::after(const Cell& cell) const {
    Pen pen = *this;
    if (cell.glyph != U' ') {
        pen.foreground = cell.foreground;
        pen.foregroundKnown = true;
    }
    if (cell.glyph != fullBlock) {
        pen.background = cell.background;
        pen.backgroundKnown = true;
    }
    return pen;
}

Cell Encoder::cheapestForm(const Cell& cell) const {
    Cell options[2];
    if (forms(cell, options) == 2 && (blocks_ || options[1].glyph != fullBlock) &&
        pen_.cost(options[1]) < pen_.cost(options[0])) {
        return options[1];
    }
    return options[0];
}

void Encoder::forget() {
    shown_ = {};
    pen_ = Pen{};
    cursorColumn_ = cursorRow_ = -1;
}

void Encoder::appendColour(Colour colour, bool foreground, std::string& out) {
    if (colour == defaultColour) {
        out += foreground ? "39" : "49";
        return;
    }
    if ((colour & paletteFlag) && mode_ == ColourMode::Palette16) {
        // 30-37 and 90-97 for a foreground, 40-47 and 100-107 for a background.
        const int index = int(colour & 0xF);
        appendNumber(out, (index < 8 ? 30 : 90 - 8) + (foreground ? 0 : 10) + index);
        return;
    }
    out += foreground ? "38;" : "48;";
    if (colour & paletteFlag) {
        out += "5;";
        appendNumber(out, int(colour & 0xFF));
        return;
    }
    out += "2;";
    appendNumber(out, int(colour >> 16 & 0xFF));
    out += ';';
    appendNumber(out, int(colour >> 8 & 0xFF));
    out += ';';
    appendNumber(out, int(colour & 0xFF));
}

void Encoder::setColours(const Cell& cell, std::string& out) {
    const bool foreground = pen_.needsForeground(cell);
    const bool background = pen_.needsBackground(cell);
    if (!foreground && !background) {
        return;
    }
    out += "\x1b[";
    if (foreground) {
        appendColour(cell.foreground, true, out);
    }
    if (background) {
        if (foreground) {
            out += ';';
        }
        appendColour(cell.background, false, out);
    }
    out += 'm';
    pen_ = pen_.after(cell);
}

void Encoder::moveTo(int column, int row, const CellGrid& next, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) {
        return;
    }
    if (row == cursorRow_ && column > cursorColumn_ && cursorColumn_ >= 0) {
        // Over a short gap, drawing the unchanged cells again may be cheaper than a move, when
        // they need no change of colour.
        const int gap = column - cursorColumn_;
        const int moveBytes = gap == 1 ? 3 : gap < 10 ? 4 : gap < 100 ? 5 : 6;
        int drawBytes = 0;
        for (int c = cursorColumn_; c < column && drawBytes <= moveBytes; ++c) {
            const Cell cell = cheapestForm(next.at(c, row));
            drawBytes += pen_.cost(cell) == 0 ? glyphBytes(cell.glyph) : moveBytes + 1;
        }
        if (drawBytes < moveBytes) {
            for (int c = cursorColumn_; c < column; ++c) {
                appendUtf8(out, cheapestForm(next.at(c, row)).glyph);
            }
        } else {
            out += "\x1b[";
            if (gap > 1) {
                appendNumber(out, gap);
            }
            out += 'C';
        }
    } else {
        out += "\x1b[";
        appendNumber(out, row + 1);
        out += ';';
        appendNumber(out, column + 1);
        out += 'H';
    }
    cursorColumn_ = column;
    cursorRow_ = row;
}

void Encoder::encode(const CellGrid& next, std::string& out) {
    // Every cell is drawn when the grid changes size, as from the empty one that forget() leaves
    // (an empty frame has nothing to draw either way).
    const bool all = shown_.columns != next.columns || shown_.rows != next.rows;
    if (all) {
        cursorColumn_ = cursorRow_ = -1;
    }
    for (int row = 0; row < next.rows; ++row) {
        for (int column = 0; column < next.columns; ++column) {
            if (!all && next.at(column, row) == shown_.at(column, row)) {
                continue;
            }
            moveTo(column, row, next, out);
            const Cell cell = cheapestForm(next.at(column, row));
            if (!all) {
                shown_.at(column, row) = cell;
            }
            setColours(cell, out);
            appendUtf8(out, cell.glyph);
            // At the last column the cursor waits for the next character: its place is unsure.
            if (++cursorColumn_ >= next.columns) {
                cursorColumn_ = cursorRow_ = -1;
            }
        }
    }
    if (all) {
        shown_ = next;
    }
}

} // namespace standin::terminal
