// A small sixel reader for the tests: what a terminal paints of the cursor moves and sixel
// images the terminal screen writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal_query.h"

namespace standin::terminal {

// The colour of a pixel no image painted.
constexpr std::uint32_t unpainted = 0xFF000000;

// What a terminal of `cell` pixels a cell paints of `out`: cursor moves (CSI row ; column H)
// and sixel images, each at its cursor's cell, on a canvas of `width` x `height` pixels.
struct Painted {
    std::vector<std::uint32_t> pixels;
    int images = 0;
    int mostRegisters = 0;       // the most colours one image defined
    int widest = 0, tallest = 0; // the largest width and height an image declared
    std::string fault;           // what the reader could not take, if anything
};
Painted paint(const std::string& out, PixelSize cell, int width, int height);

// A colour as sixel carries it: each channel in percent, and back.
std::uint32_t throughPercent(std::uint32_t rgb);

} // namespace standin::terminal
