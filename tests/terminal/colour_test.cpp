// The terminal screen's colours: the mode chosen from what is known of the terminal, the
// palettes, the nearest entries by a perceptual distance and the patterns that mix two entries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "colour.h"
#include "colour_mode.h"

namespace {

using namespace standin::terminal;

// Evidence() turns this into an empty terminfo, which keeps a missing entry apart from one that
// gives a count. The Linux console rows try both, 8 colours and no entry.
constexpr int kNoEntry = -2; // TERM has no terminfo entry

// What is known, in the order of ColourEvidence, and the mode it should give.
struct ModeCase {
    const char* name;
    // The table fills the struct by position, and six neighbouring fields share one type, so two
    // values swapped in a row still compile and test another case.
    const char* override;
    const char* colorterm;
    const char* term;
    const char* screenWindow;
    const char* tmux;
    const char* xtermVersion;
    int terminfoColours; // kNoEntry: none
    bool terminfoRgb;
    ColourMode expected;

    // The terminal's answers stay at their default here, so these rows test the environment alone;
    // the answers have their own table further down.
    ColourEvidence Evidence() const {
        ColourEvidence e;
        e.override = override;
        e.colorterm = colorterm;
        e.term = term;
        e.screenWindow = screenWindow;
        e.tmux = tmux;
        e.xtermVersion = xtermVersion;
        // The marker must not get through as a colour count. With no entry, the row's terminfoRgb
        // is dropped as well.
        if (terminfoColours != kNoEntry) {
            e.terminfo = TerminfoColours{terminfoColours, terminfoRgb};
        }
        return e;
    }
};

TEST(TerminalColourMode, IsChosenFromTheEvidenceInItsOrder) {
    constexpr auto T = ColourMode::TrueColour, P256 = ColourMode::Palette256,
                   P16 = ColourMode::Palette16, Console = ColourMode::LinuxConsole;
    const char* const tmux = "/tmp/tmux-0/default,1,0";
    // Rows that differ in little pin the order of the evidence. COLORTERM=truecolor gives 24-bit
    // colour by itself, yet 256 colours once TERM is screen, and an override of 24bit wins even
    // there. An override of 16 still gives the Linux console its own mode.
    const ModeCase cases[] = {
        {"nothing known", "", "", "", "", "", "", kNoEntry, false, P256},
        {"COLORTERM truecolor", "", "truecolor", "", "", "", "", kNoEntry, false, T},
        {"COLORTERM 24bit", "", "24bit", "", "", "", "", kNoEntry, false, T},
        {"another COLORTERM", "", "yes", "xterm-256color", "", "", "", 256, false, P256},
        {"kitty", "", "truecolor", "xterm-kitty", "", "", "", 256, true, T},
        {"an entry with RGB", "", "", "xterm-direct", "", "", "", 16777216, true, T},
        {"an entry of 256 colours", "", "", "xterm-256color", "", "", "", 256, false, P256},
        {"GNU screen in a truecolor terminal", "", "truecolor", "screen", "123.pts-0", "", "", 8,
         false, P256},
        {"GNU screen without STY", "", "truecolor", "screen.xterm-256color", "", "", "", 256, false,
         P256},
        {"tmux, whose TERM is screen", "", "", "screen", "", tmux, "", 8, false, P256},
        {"tmux with COLORTERM", "", "truecolor", "tmux-256color", "", tmux, "", 256, false, T},
        {"xterm with TERM=xterm", "", "", "xterm", "", "", "XTerm(379)", 8, false, P256},
        {"the Linux console", "", "", "linux", "", "", "", 8, false, Console},
        {"the Linux console without terminfo", "", "", "linux", "", "", "", kNoEntry, false,
         Console},
        {"the override: 16 on the Linux console", "16", "", "linux", "", "", "", 8, false, Console},
        {"an entry of 8 colours", "", "", "vt340", "", "", "", 8, false, P16},
        {"an entry of 16 colours", "", "", "rxvt", "", "", "", 16, false, P16},
        {"the override: 16", "16", "truecolor", "", "", "", "", kNoEntry, false, P16},
        {"the override: 24bit in GNU screen", "24bit", "", "screen", "1", "", "", 8, false, T},
        {"the override: truecolor", "truecolor", "", "linux", "", "", "", 8, false, T},
        {"the override: 256", "256", "truecolor", "", "", "", "", kNoEntry, false, P256},
        {"an override that means nothing", "lots", "truecolor", "", "", "", "", kNoEntry, false, T},
    };
    for (const ModeCase& c : cases) {
        const ColourChoice choice = chooseColourMode(c.Evidence());
        EXPECT_EQ(choice.mode, c.expected) << c.name << " (" << choice.reason << ")";
        EXPECT_FALSE(choice.reason.empty()) << c.name;
        // Both sides are true for each row but the one with "lots", so this demands a warning
        // there and forbids it elsewhere. The std::string makes != compare the text and not two
        // pointers.
        EXPECT_EQ(choice.warning.empty(), std::string(c.override) != "lots") << c.name;
    }
    // Nothing but the override is set, so the warning has to come from it; it must name both the
    // variable and the value that was not understood.
    ColourEvidence wrong;
    wrong.override = "lots";
    EXPECT_NE(chooseColourMode(wrong).warning.find("DEMO_TERMINAL_COLOURS=lots"), std::string::npos)
        << chooseColourMode(wrong).warning;
}

// What the terminal answered, and the mode it should give with the environment it came with.
struct AnswerCase {
    const char* name;
    ColourAnswers answers;
    const char* colorterm;
    const char* term;
    int terminfoColours;
    const char* screenWindow;
    const char* override;
    ColourMode expected;
};

// Three rows share one environment, TERM=xterm with 8 colours and no COLORTERM, and differ only in
// the answers: a colour read back gives 24-bit, entry 255 gives 256 colours, and no answer leaves
// the 16 that the environment gives.
TEST(TerminalColourMode, TheTerminalsAnswersAreBelievedOverTheEnvironment) {
    constexpr auto T = ColourMode::TrueColour, P256 = ColourMode::Palette256,
                   P16 = ColourMode::Palette16;
    auto direct = [] { return ColourAnswers{true, false, std::nullopt, false}; };
    auto rounded = [] { return ColourAnswers{false, true, std::nullopt, true}; };
    // The count is a plain int here, so a row writes 0 where the terminal told none; the loop
    // below turns that back into an empty optional.
    auto withColours = [](int colours, bool entry255) {
        return ColourAnswers{false, false, colours, entry255};
    };
    // The last rows rank the answers themselves: entry 255 with COLORTERM=truecolor gives 24-bit
    // colour in alacritty but 256 in GNU screen, and the override beats even a colour read back
    // exactly.
    const AnswerCase cases[] = {
        {"kitty: setrgbf", direct(), "truecolor", "xterm-kitty", 256, "", "", T},
        {"xterm over ssh: a 24-bit colour read back", direct(), "", "xterm", 8, "", "", T},
        {"mlterm: 256 and the colour kept", direct(), "", "mlterm", 8, "", "", T},
        {"rounded to the palette", rounded(), "truecolor", "xterm-direct", 16777216, "", "", P256},
        {"alacritty: entry 255 and COLORTERM", withColours(0, true), "truecolor", "alacritty", 256,
         "", "", T},
        {"entry 255 with TERM=xterm", withColours(0, true), "", "xterm", 8, "", "", P256},
        {"colors 256", withColours(256, false), "", "vt100", 8, "", "", P256},
        {"colors 8 whatever COLORTERM says", withColours(8, false), "truecolor", "xterm-256color",
         256, "", "", P16},
        {"in GNU screen with entry 255", withColours(0, true), "truecolor", "screen", 8, "1.pts",
         "", P256},
        {"the user's word first", direct(), "truecolor", "xterm-kitty", 256, "", "16", P16},
        {"nothing answered: the environment", ColourAnswers{}, "", "xterm", 8, "", "", P16},
    };
    for (const AnswerCase& c : cases) {
        ColourEvidence e;
        e.answers = c.answers;
        // Left in place, the 0 would reach chooseColourMode as an answer of no colours. An empty
        // optional never equals 0, so a row without a count passes through unchanged.
        if (c.answers.colours == 0) {
            e.answers.colours.reset();
        }
        e.colorterm = c.colorterm;
        e.term = c.term;
        // Each row here has a terminfo entry, and its RGB flag follows from the count: 16777216
        // sets it, 256 does not.
        e.terminfo = TerminfoColours{c.terminfoColours, c.terminfoColours > 256};
        e.screenWindow = c.screenWindow;
        e.override = c.override;
        const ColourChoice choice = chooseColourMode(e);
        EXPECT_EQ(choice.mode, c.expected) << c.name << " (" << choice.reason << ")";
    }
    ColourEvidence console;
    console.term = "linux";
    EXPECT_FALSE(asksColours(console)) << "the Linux console prints what it does not know";
    // Only TERM changes on the same object, so the two results can differ for no other reason.
    console.term = "xterm";
    EXPECT_TRUE(asksColours(console));
}

// The indices are the ends of each part. In the cube, 196 is 16 + 36 * 5, full red with no green
// or blue; in the ramp, 255 is step 23, and 8 + 10 * 23 = 238 = 0xEE.
TEST(TerminalColour, ThePalettesColoursAreXtermsDefaultsCubeAndGreyRamp) {
    EXPECT_EQ(paletteColour(0), 0x000000u);
    EXPECT_EQ(paletteColour(9), 0xFF0000u);
    EXPECT_EQ(paletteColour(15), 0xFFFFFFu);
    EXPECT_EQ(paletteColour(16), 0x000000u);
    EXPECT_EQ(paletteColour(17), 0x00005Fu);
    EXPECT_EQ(paletteColour(196), 0xFF0000u);
    EXPECT_EQ(paletteColour(231), 0xFFFFFFu);
    EXPECT_EQ(paletteColour(232), 0x080808u);
    EXPECT_EQ(paletteColour(255), 0xEEEEEEu);
}

// Undoes the sRGB curve for the channel that `shift` selects (16 red, 8 green, 0 blue), giving 0
// to 1. Dots seen from afar add up as light and not as channel values, so averages are taken after
// this step: 0x80 is about 0.22 of full light, not half.
double Light(std::uint32_t rgb, int shift) {
    const double c = double(rgb >> shift & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The light of a mix's pattern over a 4x4 block, red, green and blue.
struct Seen {
    double light[3] = {0, 0, 0};
};
// Each of the 16 cells adds a sixteenth of its entry's light, so a share of 4 weighs the second
// entry by a quarter and the first by three quarters. 16 - 8 * k runs through 16, 8 and 0, which
// puts red at index 0 and blue at 2.
Seen SeenColour(const EntryMix& mix) {
    Seen seen;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int k = 0; k < 3; ++k) {
                seen.light[k] += Light(paletteColour(entryAt(mix, x, y)), 16 - 8 * k) / 16;
            }
        }
    }
    return seen;
}

bool IsGrey(std::uint32_t rgb) {
    return (rgb >> 16 & 0xFF) == (rgb >> 8 & 0xFF) && (rgb >> 8 & 0xFF) == (rgb & 0xFF);
}

TEST(TerminalColour, EveryEntryIsItsOwnNearestAndDarkColoursKeepTheirHue) {
    for (int index = 16; index < 256; ++index) {
        const std::uint32_t rgb = paletteColour(index);
        // Black and white are in the cube twice over; the first is taken.
        const EntryMix mix = paletteMix(rgb, ColourMode::Palette256);
        // Colours are compared and not indices, so any entry that holds the same colour passes.
        EXPECT_EQ(paletteColour(mix.first), rgb) << index;
        EXPECT_EQ(mix.share, 0) << index;
    }
    for (int index = 0; index < 16; ++index) {
        const EntryMix mix = paletteMix(paletteColour(index), ColourMode::Palette16);
        // Here the index itself must come back, which can hold only while no two of the 16 entries
        // share a colour.
        EXPECT_EQ(mix.first, index);
        EXPECT_EQ(mix.share, 0) << index;
    }
    // The dark backdrop's teal and navy, and a dark red: their patterns, as seen, keep blue or
    // red the strongest.
    const std::uint32_t dark[] = {0x002235, 0x00142A, 0x101838, 0x301010};
    for (std::uint32_t rgb : dark) {
        const EntryMix mix = paletteMix(rgb, ColourMode::Palette256);
        const Seen seen = SeenColour(mix);
        // True for the first three colours, and false for 0x301010, whose red 0x30 is above its
        // blue 0x10.
        const bool blue = (rgb & 0xFF) > (rgb >> 16 & 0xFF);
        EXPECT_EQ(seen.light[2] > seen.light[0], blue)
            << std::hex << rgb << " as a mix of " << paletteColour(mix.first) << " and "
            << paletteColour(mix.second) << std::dec << ", " << int(mix.share) << "/16";
    }
    // A grey stays grey.
    for (std::uint32_t v : {0x1Cu, 0x50u, 0x90u, 0xC8u}) {
        // The same value goes into all three channels: 0x50 gives 0x505050.
        const std::uint32_t grey = v << 16 | v << 8 | v;
        const EntryMix mix = paletteMix(grey, ColourMode::Palette256);
        EXPECT_TRUE(IsGrey(paletteColour(mix.first))) << std::hex << grey;
    }
}

// The difference in light between the target and a 4x4 block of the mix's pattern, and between
// the target and the mix's nearest entry alone (its first), summed over the channels.
TEST(TerminalColour, AMixsPatternComesNearerInLightThanTheNearestEntryAlone) {
    // The seed is fixed and the standard defines this generator's output, so a failure repeats on
    // each run. The sequence goes on from one mode to the next, so the modes meet different
    // colours.
    std::mt19937 random(7);
    for (ColourMode mode : {ColourMode::Palette256, ColourMode::Palette16}) {
        double mixed = 0, alone = 0;
        for (int i = 0; i < 3000; ++i) {
            const std::uint32_t rgb = random() & 0xFFFFFF;
            const EntryMix mix = paletteMix(rgb, mode);
            const int nearest = mix.first;
            // The pattern's block has 16 cells, so a larger share could not be shown.
            ASSERT_LE(mix.share, 16);
            // The choice weighs hue up to twice lightness, so no entry of the palette looks
            // nearer than the first by more than a factor of the square root of 2.
            const auto [begin, end] =
                mode == ColourMode::Palette16 ? std::pair(0, 16) : std::pair(16, 256);
            ASSERT_TRUE(nearest >= begin && nearest < end) << nearest;
            const float firstDifference = perceptualDifference(rgb, paletteColour(nearest));
            for (int entry = begin; entry < end; ++entry) {
                // The small constant absorbs float rounding, which matters most where an entry
                // matches the colour and the right side would otherwise be 0.
                ASSERT_LE(firstDifference,
                          std::sqrt(2.0f) * perceptualDifference(rgb, paletteColour(entry)) + 1e-3f)
                    << std::hex << rgb << " nearer to entry " << std::dec << entry << " than to "
                    << nearest;
            }
            int seconds = 0;
            for (int shift : {16, 8, 0}) {
                double sum = 0;
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 4; ++x) {
                        const int entry = entryAt(mix, x + 8, y + 4); // any 4x4 block
                        // The cells are walked once for each channel, so they are counted only in
                        // the pass with shift 0; otherwise a share of 5 would count as 15.
                        seconds += shift == 0 && entry == mix.second && mix.second != mix.first;
                        sum += Light(paletteColour(entry), shift) / 16;
                    }
                }
                // The block's light is averaged before the difference is taken, so a cell that is
                // too bright can make up for one that is too dark. Taking the difference cell by
                // cell would lose what mixing gains.
                mixed += std::abs(sum - Light(rgb, shift));
                alone += std::abs(Light(paletteColour(nearest), shift) - Light(rgb, shift));
            }
            // With both entries the same, no cell counts as the second one, so there is nothing to
            // hold against the share.
            if (mix.second != mix.first) {
                ASSERT_EQ(seconds, mix.share) << "the pattern shows the second entry as often";
            }
        }
        // The sums run over all 3000 colours of a mode, so a single mix may do worse than its
        // first entry as long as the total falls by more than 30 percent: 100 alone needs less
        // than 70 mixed.
        EXPECT_LT(mixed, 0.7 * alone) << (mode == ColourMode::Palette16 ? "16" : "256");
    }
}

} // namespace
