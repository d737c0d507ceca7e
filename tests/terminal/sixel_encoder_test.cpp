// The sixel encoder, read back by a small sixel reader of the test's own as a terminal paints:
// every pixel of the picture at its place in the colour its register was given, nothing
// painted outside it, and no image given more colours than the terminal has registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sixel_encoder.h"

namespace standin::terminal {
namespace {

constexpr std::uint32_t unpainted = 0xFF000000;

// What a terminal of `cell` pixels a cell paints of `out`: cursor moves (CSI row ; column H)
// and sixel images, each at its cursor's cell, on a canvas of `width` x `height` pixels.
struct Painted {
    std::vector<std::uint32_t> pixels;
    int images = 0;
    int mostRegisters = 0; // the most colours one image defined
    std::string fault;     // what the reader could not take, if anything
};

int number(const std::string& s, std::size_t& at) {
    int value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        value = value * 10 + (s[at++] - '0');
    }
    return value;
}

Painted paint(const std::string& out, PixelSize cell, int width, int height) {
    Painted result;
    result.pixels.assign(std::size_t(width) * std::size_t(height), unpainted);
    int row = 0, column = 0;
    std::size_t at = 0;
    auto fail = [&](const std::string& why) {
        result.fault = why + " at byte " + std::to_string(at);
        return result;
    };
    while (at < out.size()) {
        if (out.compare(at, 2, "\x1b[") == 0) {
            at += 2;
            row = number(out, at) - 1;
            if (out[at++] != ';') {
                return fail("a cursor move without a column");
            }
            column = number(out, at) - 1;
            if (out[at++] != 'H') {
                return fail("a control sequence other than a cursor move");
            }
            continue;
        }
        if (out.compare(at, 8, "\x1bP0;1;0q") != 0) {
            return fail("neither a cursor move nor a sixel image");
        }
        at += 8;
        ++result.images;
        std::map<int, std::uint32_t> colours;
        int x = 0, band = 0, current = -1, declaredWidth = 0, declaredHeight = 0;
        const int left = column * cell.width, top = row * cell.height;
        while (out.compare(at, 2, "\x1b\\") != 0) {
            if (at >= out.size()) {
                return fail("an image without its end");
            }
            const char c = out[at];
            if (c == '"') {
                ++at;
                number(out, at);
                ++at;
                number(out, at);
                ++at;
                declaredWidth = number(out, at);
                ++at;
                declaredHeight = number(out, at);
            } else if (c == '#') {
                ++at;
                current = number(out, at);
                if (out[at] == ';') {
                    ++at;
                    if (number(out, at) != 2) {
                        return fail("a colour not in RGB");
                    }
                    int channel[3];
                    for (int& value : channel) {
                        ++at;
                        value = number(out, at) * 255 / 100;
                    }
                    colours[current] =
                        std::uint32_t(channel[0] << 16 | channel[1] << 8 | channel[2]);
                }
            } else if (c == '$') {
                ++at;
                x = 0;
            } else if (c == '-') {
                ++at;
                x = 0;
                band += 6;
            } else if (c == '!' || (c >= 63 && c <= 126)) {
                int count = 1;
                if (c == '!') {
                    ++at;
                    count = number(out, at);
                }
                const int bits = out[at++] - 63;
                if (bits < 0 || bits > 63) {
                    return fail("a repeat of no sixel");
                }
                if (bits != 0 && !colours.count(current)) {
                    return fail("sixels in an undefined colour");
                }
                for (int k = 0; k < count; ++k, ++x) {
                    for (int b = 0; b < 6; ++b) {
                        if (!(bits >> b & 1)) {
                            continue;
                        }
                        const int px = left + x, py = top + band + b;
                        if (x >= declaredWidth || band + b >= declaredHeight || px >= width ||
                            py >= height) {
                            return fail("a pixel outside the image (" + std::to_string(x) + ", " +
                                        std::to_string(band + b) + ") of " +
                                        std::to_string(declaredWidth) + "x" +
                                        std::to_string(declaredHeight));
                        }
                        result.pixels[std::size_t(py) * std::size_t(width) + std::size_t(px)] =
                            colours[current];
                    }
                }
            } else {
                return fail(std::string("a byte a sixel image has not: ") + c);
            }
        }
        at += 2;
        result.mostRegisters = std::max(result.mostRegisters, int(colours.size()));
    }
    return result;
}

// A colour as sixel carries it: each channel in percent, and back.
std::uint32_t throughPercent(std::uint32_t rgb) {
    std::uint32_t back = 0;
    for (int shift : {16, 8, 0}) {
        back |= std::uint32_t(SixelEncoder::percent(int(rgb >> shift & 0xFF)) * 255 / 100) << shift;
    }
    return back;
}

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
