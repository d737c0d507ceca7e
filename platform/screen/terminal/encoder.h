// Turns the cells to show into the bytes that bring the terminal there from what it shows now:
// only the cells that changed, a colour only where it changes, the cursor moved only over gaps.
#pragma once

#include <string>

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

  private:
    // Of the ways to draw `cell` that look the same, the one that needs the fewest colour
    // changes now.
    Cell cheapestForm(const Cell& cell) const;
    void moveTo(int column, int row, const CellGrid& next, std::string& out);
    void setColours(const Cell& cell, std::string& out);
    void appendColour(Colour colour, bool foreground, std::string& out);

    ColourMode mode_;
    bool blocks_ = true;
    CellGrid shown_; // no cells after forget()
    // The terminal's current colours, unknown where the flags say so.
    struct Pen {
        Colour foreground = defaultColour;
        Colour background = defaultColour;
        bool foregroundKnown = false;
        bool backgroundKnown = false;

        // Whether drawing `cell` needs its foreground or its background set.
        bool needsForeground(const Cell& cell) const;
        bool needsBackground(const Cell& cell) const;
        // How many colour changes drawing `cell` needs.
        int cost(const Cell& cell) const;
        Pen after(const Cell& cell) const;
    };
    Pen pen_;
    // The cursor; -1 where unknown.
    int cursorColumn_ = -1; // -1: unknown
    int cursorRow_ = -1;
};

} // namespace standin::terminal
