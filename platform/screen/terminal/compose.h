// The cells that show the terminal screen's desktop: each window's background and latest
// picture sampled at the half-cells, the frame of a framed window drawn around its client area
// in box-drawing characters with the title in its top edge, and a message box over it all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "cells.h"
#include "layout.h"
#include "palette_cache.h"

namespace standin::terminal {

// Where a window's client area lies on the cells: columns [left, right) and rows [top,
// bottom) hold at least one of its half-cells.
using CellBox = raster::Rect;
CellBox clientCells(const RECT& client, int factor);

struct ShownWindow {
    WindowState state;
    std::vector<char32_t> title; // the characters of state.title
    // The latest picture presented in it, X8R8G8B8, and where it was stretched to (screen
    // coordinates); no pixels before the first present.
    std::vector<std::uint32_t> pixels;
    int pictureWidth = 0;
    int pictureHeight = 0;
    RECT destination{};
    std::uint64_t presented = 0; // how many pictures were presented in it
    // The cells that show its picture as an image, which the composer leaves blank; none where
    // the picture is half blocks.
    CellBox imageCells;
};

struct BoxText {
    std::string caption;
    std::string text;
};

class Composer {
  public:
    // Draws with ASCII and blanks alone, for a terminal that draws box-drawing and block
    // characters two columns wide.
    void useNarrowGlyphs() { narrowGlyphs_ = true; }

    // Fills `grid` (resized to the layout) with the desktop as it is now.
    void compose(const Layout& layout, const std::vector<ShownWindow>& windows, ColourMode mode,
                 const BoxText* box, CellGrid& grid);

  private:
    // What one shown window paints on the half-cells this frame, in the order the windows come.
    struct WindowPaint {
        raster::Rect background; // its black background's half-cells, if it has one
        EntryMix black;          // the palette modes' mix for the black
        raster::Rect picture;    // the half-cells that show its picture; none without one
        raster::Rect image;      // the half-cells left blank for its image
        const ShownWindow* window = nullptr;
        std::size_t firstSourceColumn = 0; // the picture's columns in sourceColumns_
    };
    void planPaints(const Layout& layout, const std::vector<ShownWindow>& windows, ColourMode mode);
    // Paints half-cell row `y` of the desktop into `out` (one per column).
    void paintHalfRow(const Layout& layout, int y, ColourMode mode, Colour* out);
    void samplePictureRow(const WindowPaint& paint, const Layout& layout, int y, ColourMode mode,
                          Colour* out);
    // How a picture's pixel is sent at half-cell (x, y) in the palette mode in use.
    Colour paletteColourFor(std::uint32_t rgb, int x, int y) {
        return paletteFlag | Colour(entryAt(palette_.mixFor(rgb), x, y));
    }

    bool narrowGlyphs_ = false;
    std::vector<WindowPaint> paints_;
    std::vector<int> sourceColumns_;
    // One row of cells' two half-cell rows, the upper one first: columns x 2.
    std::vector<Colour> halfRows_;
    PaletteCache palette_;
    // In the palette modes, the picture's pixel each half-cell took last and how it was sent,
    // so that a pixel that stays costs a comparison; no pixel's colour matches an empty one.
    struct ShownPixel {
        std::uint32_t rgb = 0xFFFFFFFF;
        Colour colour = defaultColour;
    };
    std::vector<ShownPixel> lastShown_; // columns x (2 * rows)
    int lastShownColumns_ = 0;
};

// Draws a message box centred on `grid`: the caption in its top edge, the text wrapped to fit,
// and an OK button; its frame in ASCII with `narrowGlyphs`.
void drawMessageBox(CellGrid& grid, const BoxText& box, bool narrowGlyphs = false);

} // namespace standin::terminal
