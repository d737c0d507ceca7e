// Sixel images: "DCS 0 ; 1 ; 0 q" (pixels not drawn stay as they are), raster attributes
// '"1;1;width;height' (square pixels), colours "#register;2;red;green;blue" in percent, and per
// band of six rows, for each colour it has, "#register" and its sixels (63 plus the six bits,
// the top row lowest), "!count" before a repeated one, "$" back to the band's start and "-" to
// the next band; ended by ST.
#include "sixel_encoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace standin::terminal {
namespace {

constexpr std::size_t paletteSlots = 4096; // a power of two, over twice the most registers
constexpr int percentSteps = 101;

constexpr std::array<std::uint8_t, 256> percentOf = [] {
    std::array<std::uint8_t, 256> table{};
    for (int channel = 0; channel < 256; ++channel) {
        table[std::size_t(channel)] = std::uint8_t(SixelEncoder::percent(channel));
    }
    return table;
}();

// A colour's key: its three percentages as one number.
std::uint32_t keyOf(std::uint32_t rgb) {
    return (percentOf[rgb >> 16 & 0xFF] * percentSteps + percentOf[rgb >> 8 & 0xFF]) *
               percentSteps +
           percentOf[rgb & 0xFF];
}

std::size_t slotOf(std::uint32_t key) {
    return (key * 2654435761u) >> 20 & (paletteSlots - 1);
}

// Writes at `p`, which has room, and returns the end of what it wrote.
char* putNumber(char* p, int value) {
    return std::to_chars(p, p + 11, value).ptr;
}

// `count` sixels of `value`: repeated, or as "!count" where that is shorter.
char* putRun(char* p, int count, std::uint8_t value) {
    const char sixel = char(63 + value);
    if (count > 3) {
        *p++ = '!';
        p = putNumber(p, count);
        *p++ = sixel;
    } else {
        for (int k = 0; k < count; ++k) {
            *p++ = sixel;
        }
    }
    return p;
}

// Grows `out` by `room` bytes beyond `used` and gives where they start.
char* roomAt(std::string& out, std::size_t used, std::size_t room) {
    if (out.size() < used + room) {
        out.resize(std::max(used + room, out.size() * 2));
    }
    return out.data() + used;
}

} // namespace

std::uint16_t SixelEncoder::Palette::find(std::uint32_t key) const {
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & (paletteSlots - 1)) {
        if (keys[slot] == key + 1) {
            return registers[slot];
        }
        if (keys[slot] == 0) {
            return 0xFFFF;
        }
    }
}

void SixelEncoder::Palette::add(std::uint32_t key) {
    std::size_t slot = slotOf(key);
    while (keys[slot] != 0) {
        slot = (slot + 1) & (paletteSlots - 1);
    }
    keys[slot] = key + 1;
    registers[slot] = std::uint16_t(order.size());
    order.push_back(key);
}

void SixelEncoder::Palette::clear() {
    keys.assign(paletteSlots, 0);
    registers.assign(paletteSlots, 0);
    order.clear();
}

SixelEncoder::SixelEncoder(int registers) : registers_(std::clamp(registers, 2, mostRegisters)) {
    palette_.clear();
    counted_.clear();
}

void SixelEncoder::findNewRows(const PixelPicture& picture, int from, int to) {
    newRows_.clear();
    for (int y = from; y < to; ++y) {
        const int row = picture.rowOf[std::size_t(y)];
        if (!seenRows_[std::size_t(row)] &&
            std::find(newRows_.begin(), newRows_.end(), row) == newRows_.end()) {
            newRows_.push_back(row);
        }
    }
}

int SixelEncoder::coloursToAdd(int width) {
    counted_.clear();
    for (int row : newRows_) {
        const std::uint32_t* keys = keys_.data() + std::size_t(row) * std::size_t(width);
        for (int x = 0; x < width && counted_.size() <= registers_; ++x) {
            if (!palette_.contains(keys[x]) && !counted_.contains(keys[x])) {
                counted_.add(keys[x]);
            }
        }
    }
    return counted_.size();
}

void SixelEncoder::addColours(int width) {
    for (int row : newRows_) {
        seenRows_[std::size_t(row)] = 1;
        const std::uint32_t* keys = keys_.data() + std::size_t(row) * std::size_t(width);
        for (int x = 0; x < width && palette_.size() < registers_; ++x) {
            if (!palette_.contains(keys[x])) {
                palette_.add(keys[x]);
            }
        }
    }
}

std::uint16_t SixelEncoder::nearestRegister(std::uint32_t key) const {
    auto channels = [](std::uint32_t k) {
        return std::array<int, 3>{int(k / (percentSteps * percentSteps)),
                                  int(k / percentSteps % percentSteps), int(k % percentSteps)};
    };
    const auto want = channels(key);
    int best = 0, bestDistance = 1 << 30;
    for (std::size_t r = 0; r < palette_.order.size(); ++r) {
        const auto have = channels(palette_.order[r]);
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
            distance += (want[std::size_t(c)] - have[std::size_t(c)]) *
                        (want[std::size_t(c)] - have[std::size_t(c)]);
        }
        if (distance < bestDistance) {
            best = int(r);
            bestDistance = distance;
        }
    }
    return std::uint16_t(best);
}

void SixelEncoder::encodeImage(const PixelPicture& picture, int from, int to, int cellHeight,
                               std::string& out) {
    const int width = picture.width;
    const std::size_t w = std::size_t(width);
    std::size_t used = out.size();
    // The cursor to the image's first cell, the image's start, its size and its colours.
    char* p = roomAt(out, used, 64 + palette_.order.size() * 20);
    *p++ = '\x1b';
    *p++ = '[';
    p = putNumber(p, picture.cells.top + from / cellHeight + 1);
    *p++ = ';';
    p = putNumber(p, picture.cells.left + 1);
    *p++ = 'H';
    std::memcpy(p, "\x1bP0;1;0q\"1;1;", 13);
    p += 13;
    p = putNumber(p, width);
    *p++ = ';';
    p = putNumber(p, to - from);
    for (std::size_t r = 0; r < palette_.order.size(); ++r) {
        const std::uint32_t key = palette_.order[r];
        *p++ = '#';
        p = putNumber(p, int(r));
        std::memcpy(p, ";2;", 3);
        p += 3;
        p = putNumber(p, int(key / (percentSteps * percentSteps)));
        *p++ = ';';
        p = putNumber(p, int(key / percentSteps % percentSteps));
        *p++ = ';';
        p = putNumber(p, int(key % percentSteps));
    }
    used = std::size_t(p - out.data());

    // The registers of each distinct row the image shows, found once.
    regRowOf_.assign(seenRows_.size(), -1);
    int rows = 0;
    for (int y = from; y < to; ++y) {
        int& at = regRowOf_[std::size_t(picture.rowOf[std::size_t(y)])];
        if (at >= 0) {
            continue;
        }
        at = rows++;
        regRows_.resize(std::size_t(rows) * w);
        const std::uint32_t* keys = keys_.data() + std::size_t(picture.rowOf[std::size_t(y)]) * w;
        std::uint16_t* registers = regRows_.data() + std::size_t(at) * w;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint16_t found = palette_.find(keys[x]);
            registers[x] = found != 0xFFFF ? found : nearestRegister(keys[x]);
        }
    }

    // Each band leaves the planes empty and the columns unset again.
    if (planes_.size() != std::size_t(registers_) * w) {
        planes_.assign(std::size_t(registers_) * w, 0);
        first_.assign(std::size_t(registers_), -1);
        last_.assign(std::size_t(registers_), -1);
    }
    for (int band = from; band < to; band += 6) {
        touched_.clear();
        // The band's rows, those of one distinct row together.
        for (int k = 0; k < 6 && band + k < to;) {
            const int row = picture.rowOf[std::size_t(band + k)];
            std::uint8_t bits = 0;
            for (; k < 6 && band + k < to && picture.rowOf[std::size_t(band + k)] == row; ++k) {
                bits |= std::uint8_t(1 << k);
            }
            const std::uint16_t* registers =
                regRows_.data() + std::size_t(regRowOf_[std::size_t(row)]) * w;
            for (int x = 0; x < width; ++x) {
                const std::uint16_t r = registers[x];
                // A later row of the band can use a register further left than the first did.
                if (first_[r] < 0) {
                    first_[r] = x;
                    touched_.push_back(r);
                } else {
                    first_[r] = std::min(first_[r], x);
                }
                last_[r] = std::max(last_[r], x);
                planes_[std::size_t(r) * w + std::size_t(x)] |= bits;
            }
        }
        for (std::size_t t = 0; t < touched_.size(); ++t) {
            const std::uint16_t r = touched_[t];
            const int begin = first_[r], end = last_[r] + 1;
            // Each run takes at most 13 bytes, and there are at most as many as sixels.
            p = roomAt(out, used, 32 + std::size_t(end - begin) * 13);
            if (t > 0) {
                *p++ = '$';
            }
            *p++ = '#';
            p = putNumber(p, r);
            p = putRun(p, begin, 0);
            std::uint8_t* plane = planes_.data() + std::size_t(r) * w;
            for (int x = begin; x < end;) {
                const std::uint8_t value = plane[x];
                int run = 1;
                while (x + run < end && plane[x + run] == value) {
                    ++run;
                }
                p = putRun(p, run, value);
                x += run;
            }
            std::fill(plane + begin, plane + end, 0);
            first_[r] = last_[r] = -1;
            used = std::size_t(p - out.data());
        }
        if (band + 6 < to) {
            p = roomAt(out, used, 1);
            *p++ = '-';
            used += 1;
        }
    }
    p = roomAt(out, used, 2);
    *p++ = '\x1b';
    *p++ = '\\';
    out.resize(used + 2);
}

void SixelEncoder::encode(const PixelPicture& picture, int cellHeight, std::string& out) {
    if (picture.width <= 0 || picture.height <= 0 || cellHeight <= 0) {
        return;
    }
    keys_.resize(picture.distinctRows.size());
    for (std::size_t k = 0; k < picture.distinctRows.size(); ++k) {
        keys_[k] = keyOf(picture.distinctRows[k]);
    }
    seenRows_.assign(std::size_t(picture.distinctRowCount()), 0);
    palette_.clear();
    // A row of cells at a time: the next image begins at the row whose colours would take
    // more registers than there are.
    int imageStart = 0;
    for (int rowTop = 0; rowTop < picture.height; rowTop += cellHeight) {
        const int rowEnd = std::min(picture.height, rowTop + cellHeight);
        findNewRows(picture, rowTop, rowEnd);
        if (rowTop > imageStart && palette_.size() + coloursToAdd(picture.width) > registers_) {
            encodeImage(picture, imageStart, rowTop, cellHeight, out);
            imageStart = rowTop;
            palette_.clear();
            std::fill(seenRows_.begin(), seenRows_.end(), 0);
            findNewRows(picture, rowTop, rowEnd);
        }
        addColours(picture.width);
    }
    encodeImage(picture, imageStart, picture.height, cellHeight, out);
}

} // namespace standin::terminal
