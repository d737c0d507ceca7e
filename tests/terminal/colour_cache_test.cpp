// The colour choices the terminal screen keeps: the palette cache gives the mix that
// paletteMix gives, for colours that share its slots as for the rest, and a composer that has
// seen frames before composes a frame into the cells a new one composes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compose.h"
#include "palette_cache.h"
#include "support/frame_sequence.h"

namespace {

using namespace standin::terminal;

std::string Name(ColourMode mode) {
    switch (mode) {
    case ColourMode::TrueColour:
        return "24-bit";
    case ColourMode::Palette256:
        return "256 colours";
    case ColourMode::Palette16:
        return "16 colours";
    case ColourMode::LinuxConsole:
        return "the Linux console's 16";
    }
    return "?";
}

std::string Hex(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(rgb));
    return text;
}

std::string Describe(const EntryMix& mix) {
    return std::to_string(mix.first) + "/" + std::to_string(mix.second) + " at " +
           std::to_string(mix.share) + "/16";
}

constexpr ColourMode kPaletteModes[] = {ColourMode::Palette256, ColourMode::Palette16,
                                        ColourMode::LinuxConsole};

// Every colour of a grid of 16 levels a channel, twice over: first into the empty cache, then
// with the cache full of them.
TEST(TerminalPaletteCache, GivesPaletteMixsChoiceForEveryColourOfAGrid) {
    std::vector<std::uint32_t> colours;
    for (int r = 0; r < 16; ++r) {
        for (int g = 0; g < 16; ++g) {
            for (int b = 0; b < 16; ++b) {
                colours.push_back(std::uint32_t(17 * r) << 16 | std::uint32_t(17 * g) << 8 |
                                  std::uint32_t(17 * b));
            }
        }
    }
    for (ColourMode mode : kPaletteModes) {
        std::vector<EntryMix> expected;
        for (std::uint32_t rgb : colours) {
            expected.push_back(paletteMix(rgb, mode));
        }
        PaletteCache cache;
        cache.useMode(mode);
        for (const char* pass : {"cold", "warm"}) {
            for (std::size_t i = 0; i < colours.size(); ++i) {
                const EntryMix got = cache.mixFor(colours[i]);
                ASSERT_EQ(got, expected[i])
                    << Name(mode) << ", " << pass << ": " << Hex(colours[i]) << " got "
                    << Describe(got) << ", paletteMix chose " << Describe(expected[i]);
            }
        }
    }
}

// More colours of one set than it has slots, asked for in orders that keep pushing each other
// out; the high byte of a pixel is no part of its colour; and a change of mode.
TEST(TerminalPaletteCache, ColoursThatShareASetEachGetTheirOwnMix) {
    const std::uint32_t first = 0x3080C0;
    std::vector<std::uint32_t> sharing{first};
    for (std::uint32_t rgb = 0; sharing.size() < PaletteCache::ways + 2; rgb += 0x010101) {
        if (rgb != first && PaletteCache::setOf(rgb) == PaletteCache::setOf(first)) {
            sharing.push_back(rgb);
        }
    }
    // Indices into `sharing`: round and round, back and forth, the same twice, and the newest
    // against the oldest.
    const std::vector<int> order{0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 1, 3, 0, 3, 0, 2};
    PaletteCache cache;
    for (ColourMode mode :
         {ColourMode::Palette256, ColourMode::Palette16, ColourMode::Palette256}) {
        cache.useMode(mode);
        for (std::size_t step = 0; step < order.size(); ++step) {
            const std::uint32_t rgb = sharing[std::size_t(order[step])];
            const EntryMix expected = paletteMix(rgb, mode);
            const std::uint32_t pixel = rgb | (step % 2 ? 0xFF000000 : 0);
            const EntryMix got = cache.mixFor(pixel);
            ASSERT_EQ(got, expected)
                << Name(mode) << ", step " << step << ": " << Hex(rgb) << " (set "
                << PaletteCache::setOf(rgb) << ") got " << Describe(got) << ", paletteMix chose "
                << Describe(expected);
        }
    }
}

// The demo's picture in a framed window on a black background, on a terminal of `columns`.
std::vector<ShownWindow> FramedPicture(const std::vector<std::uint32_t>& pixels, int columns) {
    ShownWindow window;
    window.state.id = 1;
    window.state.visible = true;
    window.state.blackBackground = true;
    window.state.outer = {6, 0, 6 + 2 * columns - 20, 120};
    window.state.client = {8, 4, 4 + 2 * columns - 20, 116};
    window.title = decodeUtf8("Demo");
    window.pixels = pixels;
    window.pictureWidth = 320;
    window.pictureHeight = 200;
    // The picture leaves a margin of the black background inside the client area.
    window.destination = {12, 8, 2 * columns - 20, 112};
    return {window};
}

struct Step {
    int frame; // of Frames()
    ColourMode mode;
    int columns;
};

std::string Describe(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps) {
        text += (text.empty() ? "" : ", then ") + std::string("frame ") +
                std::to_string(step.frame) + " in " + Name(step.mode) + " on " +
                std::to_string(step.columns) + " columns";
    }
    return text.empty() ? "nothing" : text;
}

// Two consecutive frames of the demo, past its start.
const std::vector<std::vector<std::uint32_t>>& Frames() {
    static const std::vector<std::vector<std::uint32_t>> frames = [] {
        demo_test::FrameSequence sequence;
        for (int k = 0; k < 30; ++k) {
            sequence.Next();
        }
        std::vector<std::vector<std::uint32_t>> out;
        out.push_back(sequence.Next());
        out.push_back(sequence.Next());
        return out;
    }();
    return frames;
}

CellGrid Compose(Composer& composer, const Step& step) {
    CellGrid grid;
    composer.compose({step.columns, 60, 2},
                     FramedPicture(Frames()[std::size_t(step.frame)], step.columns), step.mode,
                     nullptr, grid);
    return grid;
}

// The first cell in which the two grids differ by a glyph or a colour, or "" where none does.
std::string FirstDifference(const CellGrid& got, const CellGrid& expected) {
    if (got.columns != expected.columns || got.rows != expected.rows) {
        return "a grid of " + std::to_string(got.columns) + "x" + std::to_string(got.rows);
    }
    for (int row = 0; row < got.rows; ++row) {
        for (int column = 0; column < got.columns; ++column) {
            const Cell& a = got.at(column, row);
            const Cell& b = expected.at(column, row);
            if (a.glyph != b.glyph || a.foreground != b.foreground ||
                a.background != b.background) {
                return "cell " + std::to_string(column) + "," + std::to_string(row) + ": U+" +
                       Hex(a.glyph) + " on " + Hex(a.background) + " in " + Hex(a.foreground) +
                       " instead of U+" + Hex(b.glyph) + " on " + Hex(b.background) + " in " +
                       Hex(b.foreground);
            }
        }
    }
    return "";
}

TEST(TerminalComposeCache, AFrameComposedAfterOthersGivesTheCellsOfAFirstOne) {
    constexpr int kColumns = 160;
    for (ColourMode mode : kPaletteModes) {
        const ColourMode other =
            mode == ColourMode::Palette256 ? ColourMode::Palette16 : ColourMode::Palette256;
        const Step target{1, mode, kColumns};
        Composer fresh;
        const CellGrid expected = Compose(fresh, target);
        // What the composer has composed before the target frame.
        const std::vector<std::vector<Step>> befores{
            {target},
            {target, target},
            {{0, mode, kColumns}},
            {{1, other, kColumns}},
            {{0, mode, kColumns}, {0, other, kColumns}},
            {{0, mode, kColumns}, {1, ColourMode::TrueColour, kColumns}},
            {{1, mode, kColumns - 7}},
            {{1, mode, kColumns + 7}},
        };
        for (const auto& before : befores) {
            Composer composer;
            for (const Step& step : before) {
                Compose(composer, step);
            }
            EXPECT_EQ(FirstDifference(Compose(composer, target), expected), "")
                << "frame 1 in " << Name(mode) << " after " << Describe(before);
        }
    }
}

} // namespace
