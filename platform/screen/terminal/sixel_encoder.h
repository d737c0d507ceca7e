// The picture as sixel images (DEC's sixel graphics, as xterm, foot and mlterm take them): each
// image covers whole rows of cells from the cursor's cell, starts by defining the colours it
// uses (RGB in percent, as sixel colours are), and draws its bands of six pixel rows a colour
// at a time, repeats run-length coded. A terminal keeps one palette per image but paints an
// image's pixels with its registers as they are at the end (xterm does), so an image never
// uses more colours than the terminal has registers: where the picture needs more (its
// gradients have thousands), it is cut into several images, each of as many cell rows as its
// registers take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_picture.h"

namespace standin::terminal {

class SixelEncoder {
  public:
    // The colour registers a terminal has unless it tells.
    static constexpr int defaultRegisters = 256;
    // The most an image is given, whatever a terminal tells.
    static constexpr int mostRegisters = 1024;

    explicit SixelEncoder(int registers = defaultRegisters);

    // The percentage sixel sends for a channel of 0..255, rounded to the nearest.
    static constexpr int percent(int channel) { return (channel * 100 + 127) / 255; }

    // Appends the images that draw `picture` at its cells, `cellHeight` pixels to a row: for
    // each, the cursor moved to its first cell, then the image. The cursor is left where the
    // terminal leaves it.
    void encode(const PixelPicture& picture, int cellHeight, std::string& out);

  private:
    // An image's colours: each colour's key (its three percentages) and register, in an open
    // hash table.
    struct Palette {
        std::vector<std::uint32_t> keys; // key + 1; 0 for an empty slot
        std::vector<std::uint16_t> registers;
        std::vector<std::uint32_t> order; // the keys in the order their registers were given
        std::uint16_t find(std::uint32_t key) const; // 0xFFFF for none
        bool contains(std::uint32_t key) const { return find(key) != 0xFFFF; }
        void add(std::uint32_t key);
        void clear();
        int size() const { return int(order.size()); }
    };

    // The distinct rows among pixel rows [from, to) whose colours the image has not taken yet,
    // into newRows_.
    void findNewRows(const PixelPicture& picture, int from, int to);
    // How many colours the new rows would add to the image (counted up to one over the
    // registers).
    int coloursToAdd(int width);
    // Gives the new rows' colours registers, as long as there are registers left.
    void addColours(int width);
    // Appends the image of pixel rows [from, to).
    void encodeImage(const PixelPicture& picture, int from, int to, int cellHeight,
                     std::string& out);
    // The register of `key` in an image that has run out of registers: the nearest colour.
    std::uint16_t nearestRegister(std::uint32_t key) const;

    int registers_;
    Palette palette_;
    Palette counted_;                 // the colours new to the image among the rows being counted
    std::vector<std::uint32_t> keys_; // picture.distinctRowCount() x width
    std::vector<std::uint8_t> seenRows_; // the distinct rows whose colours the image has
    std::vector<int> newRows_;
    std::vector<std::uint16_t> regRows_; // the registers of the image's distinct rows
    std::vector<int> regRowOf_;          // distinct row -> its row in regRows_, or -1
    std::vector<std::uint8_t> planes_;   // registers x width: a band's sixels per colour
    std::vector<int> first_, last_;      // per register: its columns in the band; -1: none
    std::vector<std::uint16_t> touched_; // the registers the band uses, in first use
};

} // namespace standin::terminal
