// The tests' sixel reader.
#include "terminal/sixel_reader.h"

#include <algorithm>
#include <map>

#include "sixel_encoder.h"

namespace standin::terminal {
namespace {

// Replays a byte stream of cursor moves and sixel images onto a pixel canvas, and gives the colour
// a pixel should have after its trip through percentages, so that the two can be compared exactly.
// One position runs through the stream: number() moves it past digits, paint() past everything
// else. A cursor move sets the cell where the next image starts, while registers, pen and declared
// size start afresh with each image. The first thing not understood ends the reading, with its
// reason in the fault and the pixels painted so far kept.
int number(const std::string& s, std::size_t& at) {
    int value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        value = value * 10 + (s[at++] - '0');
    }
    return value;
}

} // namespace

Painted paint(const std::string& out, PixelSize cell, int width, int height) {
    Painted result;
    // The filler has its top byte set, which no colour built below has, so painted black still
    // differs from unpainted.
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
            // Cursor moves count from 1, cells here from 0: "2;3H" gives row 1, column 2.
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
        // Registers don't carry over, so each image must define the colours it paints with.
        std::map<int, std::uint32_t> colours;
        int x = 0, band = 0, current = -1, declaredWidth = 0, declaredHeight = 0;
        const int left = column * cell.width, top = row * cell.height;
        while (out.compare(at, 2, "\x1b\\") != 0) {
            if (at >= out.size()) {
                return fail("an image without its end");
            }
            const char c = out[at];
            // Of the four numbers only the last two, width and height, are kept; until they come,
            // any set pixel counts as outside.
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
                // A number alone selects a register; with ";2;r;g;b" after it, it defines the
                // register too.
                current = number(out, at);
                if (out[at] == ';') {
                    ++at;
                    if (number(out, at) != 2) {
                        return fail("a colour not in RGB");
                    }
                    int channel[3];
                    for (int& value : channel) {
                        ++at;
                        // Truncates, 50 percent giving 127; throughPercent() must do the same
                        // arithmetic for colours to match.
                        value = number(out, at) * 255 / 100;
                    }
                    colours[current] =
                        std::uint32_t(channel[0] << 16 | channel[1] << 8 | channel[2]);
                }
            } else if (c == '$') {
                // Back to the left edge of the same band, so another colour can be laid over it.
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
                // '?' is 0 and '~' is 63. The range is checked here because any byte may follow a
                // repeat count.
                const int bits = out[at++] - 63;
                if (bits < 0 || bits > 63) {
                    return fail("a repeat of no sixel");
                }
                // Blank sixels need no colour, as they only move the pen.
                if (bits != 0 && !colours.count(current)) {
                    return fail("sixels in an undefined colour");
                }
                for (int k = 0; k < count; ++k, ++x) {
                    for (int b = 0; b < 6; ++b) {
                        // Bit 0 is the topmost of the six rows; clear bits leave what is already
                        // painted.
                        if (!(bits >> b & 1)) {
                            continue;
                        }
                        const int px = left + x, py = top + band + b;
                        // Only set bits are checked: in an image 65 high, the band at 60 may paint
                        // bits 0 to 4 but not 5.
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
        result.widest = std::max(result.widest, declaredWidth);
        result.tallest = std::max(result.tallest, declaredHeight);
    }
    return result;
}

std::uint32_t throughPercent(std::uint32_t rgb) {
    std::uint32_t back = 0;
    for (int shift : {16, 8, 0}) {
        // The encoder's own percent() is used, so its rounding is shared with the expected colour.
        back |= std::uint32_t(SixelEncoder::percent(int(rgb >> shift & 0xFF)) * 255 / 100) << shift;
    }
    return back;
}

} // namespace standin::terminal
