// Turns the cells to show into the bytes that bring the terminal there from what it shows now:
// only the cells that changed, a colour only where it changes, the cursor moved only over gaps;
// on the Linux console in the forms it can show (8 backgrounds, bold for bright foregrounds,
// nothing left bold at the end of a frame).
#pragma once

#include <string>
#include <vector>

#include "cells.h"

namespace standin::terminal {

class Encoder {
  public:
    explicit Encoder(ColourMode mode) : mode_(mode) {}

    ColourMode mode() const { return mode_; }
    // Never draws a cell as a full block, for a terminal that draws blocks two columns wide.
    void useBlanksOnly() { blocks_ = false; }

    // Appends to `out` what turns the terminal's cells into `next`, and takes `next` for what
    // the terminal shows from then on. After forget() (and at first) every cell is drawn.
    void encode(const CellGrid& next, std::string& out);
    // What the terminal shows is unknown: the next frame draws every cell.
    void forget();
    // Where the cursor is is unknown (something else moved it): the next frame moves it first.
    void forgetCursor() { cursorColumn_ = cursorRow_ = -1; }

  private:
    // The terminal's current colours; unknownColour where unknown.
    struct Pen {
        static constexpr Colour unknownColour = 0xFFFFFFFF; // no cell's colour
        Colour foreground = unknownColour;
        Colour background = unknownColour;

        // Whether drawing `cell` needs its foreground or its background set: a blank shows no
        // foreground, a full block no background.
        bool needsForeground(const Cell& cell) const {
            return cell.glyph != U' ' && cell.foreground != foreground;
        }
        bool needsBackground(const Cell& cell) const {
            return cell.glyph != fullBlock && cell.background != background;
        }
    };

    // Of the ways to draw `cell` that look the same, the one that needs the fewest colour
    // changes now. Each writer below writes at `p` and returns the end of what it wrote.
    Cell cheapestForm(const Cell& cell) const;
    Cell consoleForm(Colour top, Colour bottom) const;
    char* moveTo(int column, int row, const Cell* rowCells, char* p);
    char* setColours(const Cell& cell, char* p);
    char* putColour(Colour colour, bool foreground, char* p) const;

    ColourMode mode_;
    bool blocks_ = true;
    CellGrid shown_; // no cells after forget()
    Pen pen_;
    // The cursor; -1 where unknown.
    int cursorColumn_ = -1;
    int cursorRow_ = -1;
    // Where a frame's bytes are written, kept from frame to frame so that its room stays.
    std::vector<char> bytes_;
};

} // namespace standin::terminal
