// The terminal's colours: the palettes and their nearest entries by a perceptual distance, in
// the OKLab colour space, with hue and saturation weighed more than lightness, so that dark and
// pale colours keep their hue instead of falling to grey.
#include "colour.h"

#include <array>
#include <cmath>

namespace standin::terminal {
namespace {

constexpr int cubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr std::uint32_t xtermColours[16] = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The Linux console's colours at boot (the VGA text palette).
constexpr std::uint32_t consoleColours[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

constexpr std::uint32_t entryColour(int index) {
    if (index < 16) {
        return xtermColours[index];
    }
    if (index >= 232) {
        const std::uint32_t grey = std::uint32_t(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    return std::uint32_t(cubeLevels[cube / 36]) << 16 |
           std::uint32_t(cubeLevels[cube / 6 % 6]) << 8 | std::uint32_t(cubeLevels[cube % 6]);
}

struct Lab {
    float l, a, b;
};

float linear(int channel) {
    const float c = float(channel) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A colour's light in each channel, 0..1.
struct Linear {
    float r, g, b;
};

Linear toLinear(std::uint32_t rgb) {
    static const std::array<float, 256> linearOf = [] {
        std::array<float, 256> table{};
        for (int v = 0; v < 256; ++v) {
            table[std::size_t(v)] = linear(v);
        }
        return table;
    }();
    return {linearOf[rgb >> 16 & 0xFF], linearOf[rgb >> 8 & 0xFF], linearOf[rgb & 0xFF]};
}

// Light to OKLab (Björn Ottosson's matrices).
Lab toLab(const Linear& c) {
    const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
    const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
    const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Lab toLab(std::uint32_t rgb) {
    return toLab(toLinear(rgb));
}

// How far apart two colours look for the choice of an entry: a difference of hue or saturation
// counts twice as much as one of lightness.
float choiceDistance(const Lab& x, const Lab& y) {
    constexpr float chromaWeight = 2.0f;
    const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + chromaWeight * (da * da + db * db);
}

struct PaletteLab {
    std::array<Lab, 256> entries;
    explicit PaletteLab(ColourMode mode) {
        for (int index = 0; index < 256; ++index) {
            entries[std::size_t(index)] = toLab(paletteColour(index, mode));
        }
    }
};
const PaletteLab& paletteLab(ColourMode mode) {
    static const PaletteLab xterm(ColourMode::Palette256), console(ColourMode::LinuxConsole);
    return mode == ColourMode::LinuxConsole ? console : xterm;
}

int nearestIn(std::uint32_t rgb, int first, int end, ColourMode mode) {
    const Lab colour = toLab(rgb);
    const PaletteLab& palette = paletteLab(mode);
    int best = first;
    float bestDistance = choiceDistance(colour, palette.entries[std::size_t(first)]);
    for (int index = first + 1; index < end; ++index) {
        const float d = choiceDistance(colour, palette.entries[std::size_t(index)]);
        if (d < bestDistance) {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

EntryMix paletteMix(std::uint32_t rgb, ColourMode mode) {
    rgb &= 0xFFFFFF;
    const bool basic = basicColours(mode);
    const int first = basic ? 0 : 16, end = basic ? 16 : 256;
    const int nearest = nearestIn(rgb, first, end, mode);
    EntryMix mix{std::uint8_t(nearest), std::uint8_t(nearest), 0};
    // Of the other entries, the one whose mix with the nearest comes nearest the target, with
    // the share that brings the mix of light nearest it.
    const Linear target = toLinear(rgb), near = toLinear(paletteColour(nearest, mode));
    const Lab targetLab = toLab(rgb);
    const PaletteLab& palette = paletteLab(mode);
    float bestDistance = choiceDistance(targetLab, palette.entries[std::size_t(nearest)]);
    int other = nearest, share = 0;
    constexpr float spreadWeight = 0.1f;
    for (int index = first; index < end; ++index) {
        const Linear far = toLinear(paletteColour(index, mode));
        const float dr = far.r - near.r, dg = far.g - near.g, db = far.b - near.b;
        const float length = dr * dr + dg * dg + db * db;
        if (index == nearest || length <= 0) {
            continue;
        }
        const float along =
            (target.r - near.r) * dr + (target.g - near.g) * dg + (target.b - near.b) * db;
        const int k = int(16.0f * along / length + 0.5f);
        if (k <= 0 || k > 8) {
            continue; // more of the other entry would make it the nearest
        }
        const float t = float(k) / 16.0f;
        const Linear mixed{near.r + t * dr, near.g + t * dg, near.b + t * db};
        // A pattern of two far apart entries looks grainy: its spread counts against it.
        const float spread = choiceDistance(palette.entries[std::size_t(nearest)],
                                            palette.entries[std::size_t(index)]);
        const float d = choiceDistance(targetLab, toLab(mixed)) + spreadWeight * t * spread;
        if (d < bestDistance) {
            bestDistance = d;
            other = index;
            share = k;
        }
    }
    if (share == 0) {
        return mix;
    }
    mix.second = std::uint8_t(other);
    mix.share = std::uint8_t(share);
    return mix;
}

std::uint32_t paletteColour(int index) {
    return entryColour(index & 0xFF);
}

std::uint32_t paletteColour(int index, ColourMode mode) {
    index &= 0xFF;
    return mode == ColourMode::LinuxConsole && index < 16 ? consoleColours[index]
                                                          : entryColour(index);
}

float perceptualDifference(std::uint32_t rgb, std::uint32_t other) {
    const Lab x = toLab(rgb & 0xFFFFFF), y = toLab(other & 0xFFFFFF);
    const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return 100.0f * std::sqrt(dl * dl + da * da + db * db);
}

} // namespace standin::terminal
