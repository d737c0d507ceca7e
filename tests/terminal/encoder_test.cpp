// The terminal screen's frame encoder, its output read back through libvterm (a terminal
// emulator): after every frame the emulator's cells are the frame's, whatever changed; only
// changes are sent, and a colour only where it changes.
#include <gtest/gtest.h>

#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "encoder.h"

namespace {

using namespace standin::terminal;

class Emulator {
  public:
    Emulator(int columns, int rows) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }

    void Write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    static Colour Of(const VTermColor& colour, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
            return defaultColour;
        }
        if (VTERM_COLOR_IS_INDEXED(&colour)) {
            return paletteFlag | colour.indexed.idx;
        }
        return Colour(colour.rgb.red) << 16 | Colour(colour.rgb.green) << 8 | colour.rgb.blue;
    }

    // Whether every cell of pixels has one of its own colours as its background, which is what
    // a terminal whose font lacks the block characters shows of it; the first that has not in
    // `where`.
    bool BackgroundsAreTheCellsOwn(const CellGrid& grid, std::string& where) {
        for (int row = 0; row < grid.rows; ++row) {
            for (int column = 0; column < grid.columns; ++column) {
                Colour top = 0, bottom = 0;
                if (!grid.at(column, row).halves(top, bottom)) {
                    continue;
                }
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
                const Colour background = Of(cell.bg, false);
                if (background != top && background != bottom) {
                    where = "column " + std::to_string(column) + ", row " + std::to_string(row);
                    return false;
                }
            }
        }
        return true;
    }

    // Whether every cell shows what `grid` says; the first difference in `where`.
    bool Shows(const CellGrid& grid, std::string& where) {
        for (int row = 0; row < grid.rows; ++row) {
            for (int column = 0; column < grid.columns; ++column) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
                const Cell& expected = grid.at(column, row);
                const Cell shown{cell.chars[0] ? char32_t(cell.chars[0]) : U' ', Of(cell.fg, true),
                                 Of(cell.bg, false)};
                // The same pixels, whichever of the blocks shows them.
                if (!(shown == expected)) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "column %d, row %d: U+%04X %08X on %08X, expected U+%04X %08X "
                                  "on %08X",
                                  column, row, unsigned(shown.glyph), shown.foreground,
                                  shown.background, unsigned(expected.glyph), expected.foreground,
                                  expected.background);
                    where = text;
                    return false;
                }
            }
        }
        return true;
    }

  private:
    VTerm* vt_;
    VTermScreen* screen_;
};

Colour RandomColour(std::mt19937& random, ColourMode mode) {
    switch (random() % 4) {
    case 0:
        return defaultColour;
    case 1:
        return mode == ColourMode::TrueColour ? Colour(random() % 3) * 0x7F7F7F : paletteFlag | 16;
    default:
        return mode == ColourMode::TrueColour ? Colour(random() & 0xFFFFFF)
                                              : paletteFlag | Colour(16 + random() % 240);
    }
}

void ChangeSomeCells(CellGrid& grid, std::mt19937& random, ColourMode mode, int changes) {
    const char32_t glyphs[] = {U' ', upperHalf, lowerHalf, fullBlock, U'a', U'\u2500', U'\u2026'};
    for (int i = 0; i < changes; ++i) {
        Cell& cell =
            grid.at(int(random() % unsigned(grid.columns)), int(random() % unsigned(grid.rows)));
        cell.glyph = glyphs[random() % std::size(glyphs)];
        cell.foreground = RandomColour(random, mode);
        cell.background = RandomColour(random, mode);
    }
}

class EncoderTest : public ::testing::TestWithParam<ColourMode> {};

TEST_P(EncoderTest, AfterEveryFrameTheTerminalShowsIt) {
    const ColourMode mode = GetParam();
    std::mt19937 random(mode == ColourMode::TrueColour ? 1 : 2);
    for (int run = 0; run < 20; ++run) {
        const int columns = 1 + int(random() % 30), rows = 1 + int(random() % 8);
        Emulator emulator(columns, rows);
        Encoder encoder(mode);
        CellGrid grid(columns, rows);
        for (int frame = 0; frame < 60; ++frame) {
            // Few changes, many, or every cell.
            const int changes = frame % 10 == 0 ? columns * rows * 2 : int(random() % 12);
            ChangeSomeCells(grid, random, mode, changes);
            std::string bytes;
            encoder.encode(grid, bytes);
            emulator.Write(bytes);
            std::string where;
            ASSERT_TRUE(emulator.Shows(grid, where))
                << columns << "x" << rows << ", frame " << frame << ": " << where;
            ASSERT_TRUE(emulator.BackgroundsAreTheCellsOwn(grid, where))
                << columns << "x" << rows << ", frame " << frame << ": the background of " << where
                << " is another cell's";
        }
    }
}

TEST_P(EncoderTest, AfterForgettingTheFrameIsDrawnWhole) {
    const ColourMode mode = GetParam();
    std::mt19937 random(3);
    Emulator emulator(20, 5);
    Encoder encoder(mode);
    CellGrid grid(20, 5);
    ChangeSomeCells(grid, random, mode, 100);
    std::string bytes;
    encoder.encode(grid, bytes);
    emulator.Write(bytes);
    // Something else draws on the terminal (a resize that moved its cells, say).
    emulator.Write("\x1b[2;3H\x1b[31mjunk\x1b[44m\x1b[5;1Hmore");
    encoder.forget();
    bytes.clear();
    encoder.encode(grid, bytes);
    emulator.Write(bytes);
    std::string where;
    EXPECT_TRUE(emulator.Shows(grid, where)) << where;
}

INSTANTIATE_TEST_SUITE_P(, EncoderTest,
                         ::testing::Values(ColourMode::TrueColour, ColourMode::Palette256),
                         [](const auto& info) {
                             return info.param == ColourMode::TrueColour ? "TrueColour"
                                                                         : "Palette256";
                         });

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Encoder, OnlyWhatChangedIsSentAndEachColourOnce) {
    Encoder encoder(ColourMode::TrueColour);
    CellGrid grid(40, 3);
    // A row of one colour pair: one colour change for the whole row.
    for (int column = 0; column < 40; ++column) {
        grid.at(column, 1) = {upperHalf, 0x102030, 0x405060};
    }
    std::string first;
    encoder.encode(grid, first);
    EXPECT_EQ(Count(first, "38;2;16;32;48"), 1) << "the foreground set more than once";
    EXPECT_EQ(Count(first, "48;2;64;80;96"), 1) << "the background set more than once";

    std::string same;
    encoder.encode(grid, same);
    EXPECT_EQ(same, "") << "a frame without changes sends something";

    // One cell changes: the cursor goes there, the background is set (the foreground is still
    // the one the terminal has), the glyph drawn.
    grid.at(30, 2) = {upperHalf, 0x102030, 0x405060};
    std::string one;
    encoder.encode(grid, one);
    EXPECT_EQ(one, "\x1b[3;31H\x1b[48;2;64;80;96m\u2580");

    // Two changes close together in a row: no second move, no colour again.
    grid.at(2, 1).background = 0x000000;
    grid.at(4, 1).background = 0x000000;
    std::string two;
    encoder.encode(grid, two);
    EXPECT_EQ(Count(two, "H"), 1) << two;
    EXPECT_EQ(Count(two, "48;2;0;0;0"), 1) << "the colour set again for the second cell: " << two;
}

// The Linux console's rules for colours, as its driver follows them: SGR 30-37 and 40-47 set
// the eight colours, 1 and 22 turn bold on and off, and a character drawn with bold on shows its
// foreground's bright form; 90-97 turn bold on as well and stay so, 100-107 give the normal
// backgrounds, and blinking makes a background bright. The encoder sends neither of those.
::testing::AssertionResult KeepsToTheConsolesColours(const std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;:", at + 2);
        if (end == std::string::npos || bytes[end] != 'm') {
            continue;
        }
        const std::string parameters = bytes.substr(at + 2, end - at - 2);
        std::size_t from = 0;
        while (from <= parameters.size()) {
            const std::size_t to = std::min(parameters.find(';', from), parameters.size());
            const int p = std::atoi(parameters.substr(from, to - from).c_str());
            const bool allowed = p == 0 || p == 1 || p == 22 || (p >= 30 && p <= 37) || p == 39 ||
                                 (p >= 40 && p <= 47) || p == 49;
            if (!allowed) {
                return ::testing::AssertionFailure()
                       << "SGR " << p << " in \\e[" << parameters << "m";
            }
            from = to + 1;
        }
    }
    return ::testing::AssertionSuccess();
}

// The 16 colours the console shows for a cell libvterm read: the foreground's bright form
// where the cell was drawn bold.
Colour ConsoleColour(const VTermColor& colour, bool foreground, bool bold) {
    const Colour read = Emulator::Of(colour, foreground);
    return read != defaultColour && foreground && bold ? read + 8 : read;
}

// What the console should show of two half-cells: both as they are, but of two bright ones the
// lower in its normal form.
void ExpectedOnTheConsole(Colour& top, Colour& bottom) {
    auto bright = [](Colour c) { return c != defaultColour && (c & 0xF) >= 8; };
    if (top != bottom && bright(top) && bright(bottom)) {
        bottom -= 8;
    }
}

TEST(Encoder, OnTheLinuxConsoleEachCellShowsItsColoursByTheConsolesRules) {
    std::mt19937 random(16);
    for (int run = 0; run < 20; ++run) {
        const int columns = 1 + int(random() % 30), rows = 1 + int(random() % 8);
        VTerm* vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        VTermState* state = vterm_obtain_state(vt);
        Encoder encoder(ColourMode::LinuxConsole);
        CellGrid grid(columns, rows);
        for (int frame = 0; frame < 40; ++frame) {
            const int changes = frame % 10 == 0 ? columns * rows * 2 : int(random() % 12);
            const char32_t glyphs[] = {U' ', upperHalf, lowerHalf, fullBlock, U'a'};
            for (int i = 0; i < changes; ++i) {
                Cell& cell =
                    grid.at(int(random() % unsigned(columns)), int(random() % unsigned(rows)));
                cell.glyph = glyphs[random() % std::size(glyphs)];
                auto colour = [&] {
                    return random() % 5 == 0 ? defaultColour : paletteFlag | Colour(random() % 16);
                };
                cell.foreground = cell.glyph == U'a' ? defaultColour : colour();
                cell.background = cell.glyph == U'a' ? defaultColour : colour();
            }
            std::string bytes;
            encoder.encode(grid, bytes);
            ASSERT_TRUE(KeepsToTheConsolesColours(bytes)) << "frame " << frame;
            vterm_input_write(vt, bytes.data(), bytes.size());
            VTermValue bold{};
            vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
            ASSERT_FALSE(bold.boolean) << "bold left on after frame " << frame;
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    VTermScreenCell shown;
                    vterm_screen_get_cell(screen, VTermPos{row, column}, &shown);
                    const Cell& cell = grid.at(column, row);
                    Colour top = 0, bottom = 0;
                    if (!cell.halves(top, bottom)) {
                        EXPECT_EQ(char32_t(shown.chars[0]), cell.glyph);
                        EXPECT_FALSE(shown.attrs.bold) << "text drawn bold";
                        continue;
                    }
                    ExpectedOnTheConsole(top, bottom);
                    const Cell seen{shown.chars[0] ? char32_t(shown.chars[0]) : U' ',
                                    ConsoleColour(shown.fg, true, shown.attrs.bold),
                                    ConsoleColour(shown.bg, false, false)};
                    Colour seenTop = 0, seenBottom = 0;
                    ASSERT_TRUE(seen.halves(seenTop, seenBottom));
                    ASSERT_TRUE(seenTop == top && seenBottom == bottom)
                        << columns << "x" << rows << ", frame " << frame << ", column " << column
                        << ", row " << row << ": shows " << std::hex << seenTop << " over "
                        << seenBottom << ", expected " << top << " over " << bottom;
                }
            }
        }
        vterm_free(vt);
    }
}

} // namespace
