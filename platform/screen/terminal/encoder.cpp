// The terminal screen's frame encoder: the changed cells, with ECMA-48 cursor moves (CUP, CUF)
// and colours (SGR 38/48 with 2 for 24-bit colour or 5 for a palette entry, 39/49 for the
// defaults).
#include "screen/terminal/encoder.h"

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

} // namespace

void Encoder::forget() {
    known_ = false;
    foregroundKnown_ = backgroundKnown_ = false;
    cursorColumn_ = cursorRow_ = -1;
}

void Encoder::appendColour(Colour colour, bool foreground, std::string& out) {
    if (colour == defaultColour) {
        out += foreground ? "39" : "49";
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
    const bool foreground =
        cell.glyph != U' ' && (!foregroundKnown_ || cell.foreground != foreground_);
    const bool background = !backgroundKnown_ || cell.background != background_;
    if (!foreground && !background) {
        return;
    }
    out += "\x1b[";
    if (foreground) {
        appendColour(cell.foreground, true, out);
        foreground_ = cell.foreground;
        foregroundKnown_ = true;
    }
    if (background) {
        if (foreground) {
            out += ';';
        }
        appendColour(cell.background, false, out);
        background_ = cell.background;
        backgroundKnown_ = true;
    }
    out += 'm';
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
            const Cell& cell = next.at(c, row);
            const bool sameColours =
                backgroundKnown_ && cell.background == background_ &&
                (cell.glyph == U' ' || (foregroundKnown_ && cell.foreground == foreground_));
            drawBytes += sameColours ? glyphBytes(cell.glyph) : moveBytes + 1;
        }
        if (drawBytes < moveBytes) {
            for (int c = cursorColumn_; c < column; ++c) {
                appendUtf8(out, next.at(c, row).glyph);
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
    const bool all = !known_ || shown_.columns != next.columns || shown_.rows != next.rows;
    if (all) {
        cursorColumn_ = cursorRow_ = -1;
    }
    for (int row = 0; row < next.rows; ++row) {
        for (int column = 0; column < next.columns; ++column) {
            const Cell& cell = next.at(column, row);
            if (!all && cell == shown_.at(column, row)) {
                continue;
            }
            moveTo(column, row, next, out);
            setColours(cell, out);
            appendUtf8(out, cell.glyph);
            // At the last column the cursor waits for the next character: its place is unsure.
            if (++cursorColumn_ >= next.columns) {
                cursorColumn_ = cursorRow_ = -1;
            }
        }
    }
    shown_ = next;
    known_ = true;
}

} // namespace standin::terminal
