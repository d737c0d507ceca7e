// The sixel encoder, read back by the tests' small sixel reader as a terminal paints:
// every pixel of the picture at its place in the colour its register was given, nothing
// painted outside it, and no image given more colours than the terminal has registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sixel_encoder.h"
#include "terminal/sixel_reader.h"

namespace standin::terminal {
namespace {

// A picture of `columns` x `rows` cells at (2, 1): each cell row in eight colours of its own,
// in stripes that shift from pixel row to pixel row, some rows repeating the one above as a
// stretch makes them.
PixelPicture stripes(int columns, int rows, PixelSize cell) {
    PixelPicture picture;
    picture.cells = {2, 1, 2 + columns, 1 + rows};
    picture.width = columns * cell.width;
    picture.height = rows * cell.height;
    for (int y = 0; y < picture.height; ++y) {
        if (y % 3 == 2 && y % cell.height != 0) {
            picture.rowOf.push_back(picture.rowOf.back());
            continue;
        }
        picture.rowOf.push_back(picture.distinctRowCount());
        const int cellRow = y / cell.height;
        for (int x = 0; x < picture.width; ++x) {
            const int stripe = (x / 5 + y) % 8;
            picture.distinctRows.push_back(std::uint32_t(cellRow * 37 % 256) << 16 |
                                           std::uint32_t(stripe * 32) << 8 |
                                           std::uint32_t(cellRow % 2 ? 0xFF : 0x10));
        }
    }
    return picture;
}

TEST(SixelEncoder, PaintsEveryPixelOfThePictureInItsColourAndNothingElse) {
    struct Case {
        const char* name;
        int columns, rows;
        PixelSize cell;
        int registers;
    };
    const Case cases[] = {
        {"cells of 13 rows, not a multiple of 6", 20, 5, {6, 13}, 256},
        {"cells of 6 rows", 10, 4, {5, 6}, 256},
        {"16 registers: an image of two cell rows", 12, 6, {7, 11}, 16},
        {"8 registers: an image a cell row", 12, 3, {7, 11}, 8},
        {"a terminal with 1024 registers", 30, 3, {10, 20}, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelPicture picture = stripes(c.columns, c.rows, c.cell);
        SixelEncoder encoder(c.registers);
        std::string out;
        encoder.encode(picture, c.cell.height, out);
        const int width = (picture.cells.right + 1) * c.cell.width;
        const int height = (picture.cells.bottom + 1) * c.cell.height;
        const Painted painted = paint(out, c.cell, width, height);
        ASSERT_EQ(painted.fault, "");
        EXPECT_LE(painted.mostRegisters, c.registers);
        EXPECT_EQ(painted.images, (c.rows * 8 + c.registers - 1) / c.registers);
        long wrong = 0, outside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t shown =
                    painted.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                const int px = x - picture.cells.left * c.cell.width;
                const int py = y - picture.cells.top * c.cell.height;
                if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
                    outside += shown != unpainted;
                } else {
                    if (shown != throughPercent(picture.row(py)[px]) && wrong++ == 0) {
                        ADD_FAILURE() << "the first pixel painted wrong: (" << px << ", " << py
                                      << ") of the picture, " << std::hex << shown << " for "
                                      << picture.row(py)[px];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST(SixelEncoder, AFrameOfFewColoursIsOneImage) {
    PixelPicture picture;
    const PixelSize cell{8, 16};
    picture.cells = {0, 0, 40, 10};
    picture.width = 320;
    picture.height = 160;
    for (int y = 0; y < picture.height; ++y) {
        picture.rowOf.push_back(y % 4);
    }
    for (int r = 0; r < 4; ++r) {
        for (int x = 0; x < picture.width; ++x) {
            picture.distinctRows.push_back(x < 100 ? 0xFFFF00 : x < 200 ? 0xFF00FF : 0x000000);
        }
    }
    std::string out;
    SixelEncoder().encode(picture, cell.height, out);
    const Painted painted = paint(out, cell, picture.width, picture.height);
    ASSERT_EQ(painted.fault, "");
    EXPECT_EQ(painted.images, 1);
    EXPECT_EQ(painted.mostRegisters, 3);
}

} // namespace
} // namespace standin::terminal
