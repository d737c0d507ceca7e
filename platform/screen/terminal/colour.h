// Colours as the terminal is told them: 24-bit, an entry of the 256-colour palette, one of the
// 16 basic colours, or the terminal's own default; the nearest entry by a perceptual distance.
#pragma once

#include <cstdint>

namespace standin::terminal {

enum class ColourMode {
    TrueColour, // 24-bit colour
    Palette256, // the 256-colour palette: its 6x6x6 cube and its grey ramp
    Palette16,  // the 8 colours and their bright forms (SGR 30-37, 90-97; 40-47, 100-107)
    // The Linux console's 16: 8 backgrounds (SGR 40-47), and 16 foregrounds, the bright ones
    // with bold (SGR 1 and 30-37), in the console's own colours.
    LinuxConsole,
};

// Whether the mode is one of the 16 basic colours, and the number of entries of its palette.
inline bool basicColours(ColourMode mode) {
    return mode == ColourMode::Palette16 || mode == ColourMode::LinuxConsole;
}

// A colour for the terminal: 0x00RRGGBB in 24-bit mode, paletteFlag | index in the palette
// modes, or defaultColour, the terminal's own foreground or background.
using Colour = std::uint32_t;
constexpr Colour defaultColour = 0xFF000000;
constexpr Colour paletteFlag = 0x01000000;

// A colour between two entries of a palette, as a pattern of both: `second` on `share` of every
// 16 half-cells, `first` on the rest; seen from a normal distance the pattern mixes them.
struct EntryMix {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::uint8_t share = 0; // 0..16
    bool operator==(const EntryMix&) const = default;
};
// The mix that comes nearest 0x00RRGGBB: between the nearest entry (`first`) and the one
// nearest to the colour on the far side of it, of the 256-colour palette's entries 16..255 (the
// first 16 are left out, since terminals let the user change them) or the basic 16 (taken as
// xterm's default colours, or the Linux console's).
EntryMix paletteMix(std::uint32_t rgb, ColourMode mode);
// The entry that half-cell (x, y) shows of a mix: an ordered 4x4 pattern, fixed on the screen
// so that what stands still looks still.
inline int entryAt(const EntryMix& mix, int x, int y) {
    constexpr std::uint8_t order[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return order[y & 3][x & 3] < mix.share ? mix.second : mix.first;
}
// The palette entry's colour as 0x00RRGGBB: xterm's defaults for 0..15, then the cube and the
// greys.
std::uint32_t paletteColour(int index);
// The entry's colour in the palette of `mode`: as paletteColour, but for the Linux console's
// own 16.
std::uint32_t paletteColour(int index, ColourMode mode);

// The difference two colours make to the eye: the distance in the OKLab colour space, times 100
// (about 1 is a just noticeable difference).
float perceptualDifference(std::uint32_t rgb, std::uint32_t other);

} // namespace standin::terminal
