// The palette mixes of the colours seen lately, so that a colour seen before costs a lookup
// instead of a search of the palette: the mix paletteMix gives, kept for some 30,000 colours (a
// frame of the demo has about 12,000).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour.h"

namespace standin::terminal {

class PaletteCache {
  public:
    // The mixes are those of `mode`; a change of mode forgets those of the one before, and says
    // so.
    bool useMode(ColourMode mode);

    // paletteMix(rgb, mode) for 0x00RRGGBB (the high byte ignored).
    EntryMix mixFor(std::uint32_t rgb) {
        rgb &= 0xFFFFFF;
        Slot* set = slots_.data() + setOf(rgb) * ways;
        const std::uint32_t key = rgb | present;
        if (set[0].key == key) {
            return set[0].mix;
        }
        return mixFromSecondSlot(set, key);
    }

    // A colour is kept in one set of `ways` slots, the one used last first: 2^14 sets (256 KiB),
    // each of 16 bytes, in one cache line.
    static constexpr int ways = 2;
    static constexpr int setBits = 14;
    static std::size_t setOf(std::uint32_t rgb) {
        return ((rgb & 0xFFFFFF) * 2654435761u) >> (32 - setBits);
    }

  private:
    // A colour with the present flag, or 0 where the slot is empty, and the colour's mix.
    struct Slot {
        std::uint32_t key = 0;
        EntryMix mix;
    };
    static constexpr std::uint32_t present = 0x80000000;

    EntryMix mixFromSecondSlot(Slot* set, std::uint32_t key);

    ColourMode mode_ = ColourMode::Palette256;
    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t(ways) << setBits);
};

} // namespace standin::terminal
