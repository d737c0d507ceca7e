// The nearest-neighbour stretch: a column table per call, each source row expanded once and its
// repeats copied.
#include "raster/stretch.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace standin::raster {
namespace {

// Steps through floor((2d + 1) * sourceSize / (2 * destinationSize)) for d = first, first + 1,
// ... with one division in all, not one per step.
class NearestSampler {
  public:
    NearestSampler(int sourceSize, int destinationSize, int first)
        : denominator_(2 * std::int64_t{destinationSize}) {
        const std::int64_t numerator = (2 * std::int64_t{first} + 1) * sourceSize;
        index_ = numerator / denominator_;
        remainder_ = numerator % denominator_;
        indexStep_ = 2 * std::int64_t{sourceSize} / denominator_;
        remainderStep_ = 2 * std::int64_t{sourceSize} % denominator_;
    }

    int index() const { return static_cast<int>(index_); }

    void next() {
        index_ += indexStep_;
        remainder_ += remainderStep_;
        if (remainder_ >= denominator_) {
            remainder_ -= denominator_;
            ++index_;
        }
    }

  private:
    std::int64_t denominator_;
    std::int64_t index_;
    std::int64_t remainder_;
    std::int64_t indexStep_;
    std::int64_t remainderStep_;
};

} // namespace

void stretch(const ImageView& source, const MutableImageView& target, const Rect& destination,
             const Rect& clip) {
    if (source.width <= 0 || source.height <= 0 || destination.empty()) {
        return;
    }
    const Rect visible =
        intersect(intersect(destination, clip), Rect{0, 0, target.width, target.height});
    if (visible.empty()) {
        return;
    }

    std::vector<std::uint32_t> columns(visible.width());
    NearestSampler column(source.width, destination.width(), visible.left - destination.left);
    for (std::uint32_t& sourceColumn : columns) {
        sourceColumn = static_cast<std::uint32_t>(column.index());
        column.next();
    }

    const std::size_t rowBytes = columns.size() * sizeof(std::uint32_t);
    NearestSampler row(source.height, destination.height(), visible.top - destination.top);
    int previousSourceRow = -1;
    const std::uint32_t* previousRow = nullptr;
    for (int y = visible.top; y < visible.bottom; ++y, row.next()) {
        std::uint32_t* out = target.pixels + std::size_t(y) * target.pitch + visible.left;
        if (row.index() == previousSourceRow) {
            std::memcpy(out, previousRow, rowBytes);
        } else {
            const std::uint32_t* in = source.pixels + std::size_t(row.index()) * source.pitch;
            for (std::size_t x = 0; x < columns.size(); ++x) {
                out[x] = in[columns[x]];
            }
            previousSourceRow = row.index();
        }
        previousRow = out;
    }
}

} // namespace standin::raster
