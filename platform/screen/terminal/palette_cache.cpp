// The palette cache's slower paths: a colour in the second slot of its set, or in neither.
#include "palette_cache.h"

#include <algorithm>
#include <utility>

namespace standin::terminal {

static_assert(PaletteCache::ways == 2, "a set is its first slot and its second");

bool PaletteCache::useMode(ColourMode mode) {
    if (mode == mode_) {
        return false;
    }
    std::fill(slots_.begin(), slots_.end(), Slot{});
    mode_ = mode;
    return true;
}

EntryMix PaletteCache::mixFromSecondSlot(Slot* set, std::uint32_t key) {
    if (set[1].key != key) {
        // The colour used longer ago makes room.
        set[1] = {key, paletteMix(key & 0xFFFFFF, mode_)};
    }
    std::swap(set[0], set[1]);
    return set[0].mix;
}

} // namespace standin::terminal
