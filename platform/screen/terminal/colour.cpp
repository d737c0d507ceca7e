// The terminal's colours: the choice of mode and the nearest entry of the 256-colour palette.
#include "screen/terminal/colour.h"

#include <array>
#include <cstring>

namespace standin::terminal {
namespace {

constexpr int cubeLevels[6] = {0, 95, 135, 175, 215, 255};

// For each channel value, the index of the nearest cube level (a tie takes the lower one).
constexpr std::array<std::uint8_t, 256> nearestLevels() {
    std::array<std::uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int best = 0;
        for (int level = 1; level < 6; ++level) {
            const int d = value - cubeLevels[level], b = value - cubeLevels[best];
            if (d * d < b * b) {
                best = level;
            }
        }
        table[value] = std::uint8_t(best);
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> levelOf = nearestLevels();

constexpr std::uint32_t entryColour(int index) {
    if (index >= 232) {
        const std::uint32_t grey = std::uint32_t(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    return std::uint32_t(cubeLevels[cube / 36]) << 16 |
           std::uint32_t(cubeLevels[cube / 6 % 6]) << 8 | std::uint32_t(cubeLevels[cube % 6]);
}

constexpr std::array<std::uint32_t, 256> entryColours() {
    std::array<std::uint32_t, 256> table{};
    for (int index = 16; index < 256; ++index) {
        table[std::size_t(index)] = entryColour(index);
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> entries = entryColours();

int square(int v) {
    return v * v;
}

int distance(std::uint32_t rgb, std::uint32_t other) {
    return square(int(rgb >> 16 & 0xFF) - int(other >> 16 & 0xFF)) +
           square(int(rgb >> 8 & 0xFF) - int(other >> 8 & 0xFF)) +
           square(int(rgb & 0xFF) - int(other & 0xFF));
}

} // namespace

ColourMode colourModeFor(const char* colorterm) {
    if (colorterm &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColourMode::TrueColour;
    }
    return ColourMode::Palette256;
}

std::uint32_t paletteColour(int index) {
    return entries[std::size_t(index & 0xFF)];
}

int nearestPaletteEntry(std::uint32_t rgb) {
    // The cube is a grid, so its nearest entry is the nearest level in each channel.
    const int r = levelOf[rgb >> 16 & 0xFF], g = levelOf[rgb >> 8 & 0xFF], b = levelOf[rgb & 0xFF];
    const int cube = 16 + 36 * r + 6 * g + b;
    // The grey ramp: 8, 18, ..., 238; the nearest to the channels' mean or one of its neighbours.
    const int mean = int((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3;
    int grey = (mean - 8 + 5) / 10;
    grey = grey < 0 ? 0 : grey > 23 ? 23 : grey;
    int best = cube;
    int bestDistance = distance(rgb, paletteColour(cube));
    for (int candidate = grey - 1; candidate <= grey + 1; ++candidate) {
        if (candidate < 0 || candidate > 23) {
            continue;
        }
        const int d = distance(rgb, paletteColour(232 + candidate));
        if (d < bestDistance) {
            best = 232 + candidate;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace standin::terminal
