// The cells composed from a framed window with a picture: the frame's characters, the title as
// printable text, and the characters a terminal that draws box-drawing and block characters
// two columns wide is given instead.
#include <gtest/gtest.h>

#include <vterm.h>

#include "compose.h"
#include "encoder.h"

namespace {

using namespace standin::terminal;

// A framed window with a 4x4 picture of two colours over its 40x20-pixel client area, on a
// 30x12-cell layout at factor 2, titled `title`.
CellGrid ComposeWindow(const std::string& title, bool narrow, const BoxText* box = nullptr) {
    ShownWindow window;
    window.state.id = 1;
    window.state.visible = true;
    window.state.client = {8, 4, 48, 44};
    window.state.outer = {6, 0, 50, 46};
    window.title = decodeUtf8(title);
    window.pictureWidth = window.pictureHeight = 4;
    for (int i = 0; i < 16; ++i) {
        window.pixels.push_back((i / 4 + i) % 2 ? 0x204060 : 0xC0A000);
    }
    window.destination = window.state.client;
    Composer composer;
    if (narrow) {
        composer.useNarrowGlyphs();
    }
    CellGrid grid;
    composer.compose({30, 12, 2}, {window}, ColourMode::TrueColour, box, grid);
    return grid;
}

std::u32string Row(const CellGrid& grid, int row) {
    std::u32string text;
    for (int column = 0; column < grid.columns; ++column) {
        text += grid.at(column, row).glyph;
    }
    return text;
}

TEST(TerminalCompose, TheFrameIsDrawnInBoxCharactersAndThePictureInHalfBlocks) {
    const CellGrid grid = ComposeWindow("Demo", false);
    EXPECT_NE(Row(grid, 0).find(U"\u250C\u2500 Demo \u2500"), std::u32string::npos);
    bool halfBlocks = false;
    for (const Cell& cell : grid.cells) {
        halfBlocks = halfBlocks || cell.glyph == upperHalf;
    }
    EXPECT_TRUE(halfBlocks) << "no pixel pairs drawn as half blocks";
}

TEST(TerminalCompose, ControlCharactersOfATitleOrAMessageNeverReachTheTerminal) {
    const BoxText box{"Cap\x1b[2Jtion", "Line\x07 one\nline\x1b]0;x\x07 two"};
    const CellGrid grid = ComposeWindow("De\x1b[31mmo\r\n\x7f\xc2\x9b", false, &box);
    for (const Cell& cell : grid.cells) {
        EXPECT_FALSE(cell.glyph < 0x20 || (cell.glyph >= 0x7F && cell.glyph < 0xA0))
            << "control character " << int(cell.glyph) << " in a cell";
    }
    EXPECT_NE(Row(grid, 0).find(U"De[31mmo"), std::u32string::npos) << "the title's text";
}

TEST(TerminalCompose, WithNarrowGlyphsOnlyASCIIIsDrawn) {
    const BoxText box{"Caption", "Text"};
    const CellGrid grid = ComposeWindow("Demo\u2026", true, &box);
    int coloured = 0;
    for (const Cell& cell : grid.cells) {
        EXPECT_LT(cell.glyph, char32_t(0x80)) << "a wide character: " << int(cell.glyph);
        coloured += cell.glyph == U' ' && cell.background != defaultColour;
    }
    EXPECT_GT(coloured, 50) << "the picture is not drawn in blanks of its colours";
    EXPECT_EQ(grid.at(3, 0).glyph, U'+') << "the frame's corner";
    EXPECT_NE(Row(grid, 0).find(U"+- Demo? -"), std::u32string::npos);
}

// A mark for the column a character two columns wide covers, so that positions in a row's text
// are columns.
constexpr char32_t kCovered = U'\x7F';

// What a terminal (libvterm) shows in `row` once `grid` has been encoded for it: the
// characters of its cells, a character two columns wide followed by kCovered.
std::u32string ShownRow(const CellGrid& grid, int row) {
    VTerm* vt = vterm_new(grid.rows, grid.columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    Encoder encoder(ColourMode::TrueColour);
    std::string bytes;
    encoder.encode(grid, bytes);
    vterm_input_write(vt, bytes.data(), bytes.size());
    std::u32string text;
    for (int column = 0; column < grid.columns;) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        text += cell.chars[0] ? char32_t(cell.chars[0]) : U' ';
        if (cell.width == 2) {
            text += kCovered;
        }
        column += cell.width > 0 ? cell.width : 1;
    }
    vterm_free(vt);
    return text;
}

TEST(TerminalCompose, TitlesAndMessagesOfWideCharactersKeepTheFramesColumns) {
    // The frame's corners are at columns 3 and 24; its title has 16 columns of room.
    const std::u32string fits =
        U"\u250C\u2500 \u6F14\x7F\u793A\x7F\u30C7\x7F\u30E2\x7F Demo \u2500";
    const std::u32string cut =
        U"\u250C\u2500 "
        U"\u6F22\x7F\u5B57\x7F\u6F22\x7F\u5B57\x7F\u6F22\x7F\u5B57\x7F\u6F22\x7F\u2026 \u2500";
    const struct {
        const char* title;
        std::u32string shown;
    } cases[] = {
        {"\u6F14\u793A\u30C7\u30E2 Demo", fits},
        {"\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57", cut},
        {"e\u0301\u0301t\u00E9",
         U"\u250C\u2500 et\u00E9 \u2500"}, // marks that combine are left out
    };
    for (const auto& c : cases) {
        const CellGrid grid = ComposeWindow(c.title, false);
        const std::u32string shown = ShownRow(grid, 0);
        EXPECT_EQ(shown.substr(3, c.shown.size()), c.shown) << c.title;
        // The top right corner where the frame's right edge is, as the terminal shows it.
        const std::u32string below = ShownRow(grid, 1);
        EXPECT_EQ(shown.find(U'\u2510'), below.find(U'\u2502', 4))
            << c.title << ": the corner moved";
    }
    const BoxText box{"\u8B66\u544A", "\u30C7\u30E2\u306F\u7D42\u4E86\u3057\u307E\u3057\u305F "
                                      "\u30C7\u30E2\u306F\u7D42\u4E86\u3057\u307E\u3057\u305F"};
    const CellGrid grid = ComposeWindow("Demo", false, &box);
    // Every row of the box ends with its right edge in the same column.
    int edge = -1;
    for (int row = 0; row < grid.rows; ++row) {
        const std::u32string shown = ShownRow(grid, row);
        const std::size_t corner = shown.find(U"\u2510");
        if (corner != std::u32string::npos && shown.find(U"\u250C") > 3) {
            edge = int(corner);
        }
    }
    ASSERT_GT(edge, 0) << "no message box";
    for (int row = 0; row < grid.rows; ++row) {
        const std::u32string shown = ShownRow(grid, row);
        if (shown.find(U'\u2502') != std::u32string::npos &&
            shown.find(U'\u2502') != shown.rfind(U'\u2502') &&
            shown.find(U"\u30C7") != std::u32string::npos) {
            EXPECT_EQ(shown.rfind(U'\u2502'), std::size_t(edge)) << "row " << row;
        }
    }
}

} // namespace
