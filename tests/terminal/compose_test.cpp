// The cells composed from a framed window with a picture: the frame's characters, the title as
// printable text, and the characters a terminal that draws box-drawing and block characters
// two columns wide is given instead.
#include <gtest/gtest.h>

#include "compose.h"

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

} // namespace
