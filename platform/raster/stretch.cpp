// The nearest-neighbour stretch: each source row expanded once and its repeats copied; a row is
// copied as it is at the same width, doubled pixel by pixel at twice the width (the present of a
// 320-wide picture into a 640-wide window), and gathered through a column table otherwise.
#include "raster/stretch.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Destination columns first .. first + count - 1 of a row twice the source's width: column d
// takes source pixel d / 2.
void doubleRow(const std::uint32_t* in, int first, int count, std::uint32_t* out) {
    int x = 0;
    if (first & 1) {
        out[x++] = in[first / 2]; // the second copy of its source pixel
    }
    const std::uint32_t* pairSource = in + (first + x) / 2;
    const int pairs = (count - x) / 2;
    int p = 0;
#if defined(__SSE2__)
    for (; p + 4 <= pairs; p += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairSource + p));
        auto* at = reinterpret_cast<__m128i*>(out + x + 2 * p);
        _mm_storeu_si128(at, _mm_unpacklo_epi32(four, four));
        _mm_storeu_si128(at + 1, _mm_unpackhi_epi32(four, four));
    }
#endif
    for (; p < pairs; ++p) {
        out[x + 2 * p] = out[x + 2 * p + 1] = pairSource[p];
    }
    x += 2 * pairs;
    if (x < count) {
        out[x] = pairSource[pairs]; // the first copy of the last one
    }
}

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

    const int first = visible.left - destination.left;
    const int count = visible.width();
    const bool sameWidth = destination.width() == source.width;
    const bool doubleWidth = destination.width() == 2 * source.width;
    std::vector<std::uint32_t> columns;
    if (!sameWidth && !doubleWidth) {
        columns.resize(count);
        NearestSampler column(source.width, destination.width(), first);
        for (std::uint32_t& sourceColumn : columns) {
            sourceColumn = static_cast<std::uint32_t>(column.index());
            column.next();
        }
    }

    const std::size_t rowBytes = std::size_t(count) * sizeof(std::uint32_t);
    NearestSampler row(source.height, destination.height(), visible.top - destination.top);
    int previousSourceRow = -1;
    const std::uint32_t* previousRow = nullptr;
    for (int y = visible.top; y < visible.bottom; ++y, row.next()) {
        std::uint32_t* out = target.pixels + std::size_t(y) * target.pitch + visible.left;
        if (row.index() == previousSourceRow) {
            std::memcpy(out, previousRow, rowBytes);
        } else {
            const std::uint32_t* in = source.pixels + std::size_t(row.index()) * source.pitch;
            if (sameWidth) {
                std::memcpy(out, in + first, rowBytes);
            } else if (doubleWidth) {
                doubleRow(in, first, count, out);
            } else {
                for (int x = 0; x < count; ++x) {
                    out[x] = in[columns[x]];
                }
            }
            previousSourceRow = row.index();
        }
        previousRow = out;
    }
}

} // namespace standin::raster
