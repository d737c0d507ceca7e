// The terminal screen's colours: the mode COLORTERM asks for, and the nearest palette entry.
#include <gtest/gtest.h>

#include <random>

#include "screen/terminal/colour.h"

namespace {

using namespace standin::terminal;

TEST(TerminalColour, OnlyTruecolorOr24bitAsksFor24BitColour) {
    EXPECT_EQ(colourModeFor("truecolor"), ColourMode::TrueColour);
    EXPECT_EQ(colourModeFor("24bit"), ColourMode::TrueColour);
    for (const char* other : {"", "256", "yes", "TRUECOLOR"}) {
        EXPECT_EQ(colourModeFor(other), ColourMode::Palette256) << other;
    }
    EXPECT_EQ(colourModeFor(nullptr), ColourMode::Palette256);
}

int DistanceSquared(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Every entry's distance, searched through; the first of equals wins.
int Nearest(std::uint32_t rgb) {
    int best = 16;
    for (int index = 17; index < 256; ++index) {
        if (DistanceSquared(rgb, paletteColour(index)) <
            DistanceSquared(rgb, paletteColour(best))) {
            best = index;
        }
    }
    return best;
}

TEST(TerminalColour, ThePaletteEntryIsTheNearestOfTheCubeAndTheGreys) {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t v = 0; v < 256; ++v) {
        colours.push_back(v << 16 | v << 8 | v); // every grey
        colours.push_back(v << 16);              // every red, between the cube's levels
        colours.push_back(v << 16 | (255 - v) << 8 | v / 2);
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        colours.push_back(random() & 0xFFFFFF);
    }
    for (std::uint32_t colour : colours) {
        ASSERT_EQ(nearestPaletteEntry(colour), Nearest(colour)) << std::hex << colour;
    }
}

TEST(TerminalColour, ThePalettesColoursAreXtermsCubeAndGreyRamp) {
    EXPECT_EQ(paletteColour(16), 0x000000u);
    EXPECT_EQ(paletteColour(17), 0x00005Fu);
    EXPECT_EQ(paletteColour(196), 0xFF0000u);
    EXPECT_EQ(paletteColour(231), 0xFFFFFFu);
    EXPECT_EQ(paletteColour(232), 0x080808u);
    EXPECT_EQ(paletteColour(255), 0xEEEEEEu);
}

} // namespace
