// Colours as the terminal is told them: 24-bit, an entry of the 256-colour palette, or the
// terminal's own default.
#pragma once

#include <cstdint>

namespace standin::terminal {

enum class ColourMode {
    TrueColour, // 24-bit colour (COLORTERM says truecolor or 24bit)
    Palette256, // the 256-colour palette: its 6x6x6 cube and its grey ramp
};

// A colour for the terminal: 0x00RRGGBB in 24-bit mode, paletteFlag | index in palette mode,
// or defaultColour, the terminal's own foreground or background.
using Colour = std::uint32_t;
constexpr Colour defaultColour = 0xFF000000;
constexpr Colour paletteFlag = 0x01000000;

// The mode that COLORTERM's value asks for (null: not set).
ColourMode colourModeFor(const char* colorterm);

// The palette entry (16..255) nearest to 0x00RRGGBB, by the distance in RGB; the first 16 are
// left out, since terminals let the user change them.
int nearestPaletteEntry(std::uint32_t rgb);
// The palette entry's colour as 0x00RRGGBB, for index 16..255.
std::uint32_t paletteColour(int index);

} // namespace standin::terminal
