/*
 * Decides whether a region of a screenshot equals one of the demo's frames enlarged by repeating
 * source pixels. The constructor works out the source column and row behind each shown pixel once,
 * and the comparison only looks them up. Shows walks on from the frame matched last, rendering
 * frames as it reaches them, and tries a sparse comparison before the full one. The rendered
 * frames, the last match and the lowest error counts outlive a call, so screenshots have to be
 * passed in the order they were taken.
 */
#include "terminal/stretched_frames.h"

#include <algorithm>
#include <cstdlib>

#include "raster/stretch.h"

namespace demo_test {
namespace {

constexpr int kPictureWidth = 320, kPictureHeight = 200;

} // namespace

StretchedFrames::StretchedFrames(int width, int height, int imageRows, int tolerance)
    : width_(width), imageRows_(imageRows), tolerance_(tolerance) {
    for (int x = 0; x < width; ++x) {
        sourceColumn_.push_back(standin::raster::nearestSource(x, kPictureWidth, width));
    }
    for (int y = 0; y < height; ++y) {
        sourceRow_.push_back(standin::raster::nearestSource(y, kPictureHeight, height));
    }
}

long StretchedFrames::WrongPixels(const PngImage& image, int left, int top,
                                  const std::vector<std::uint32_t>& frame, int step) const {
    long wrong = 0;
    for (int y = 0; y < imageRows_; y += step) {
        const std::uint32_t* shown =
            image.pixels.data() + std::size_t(top + y) * std::size_t(image.width) + left;
        const std::uint32_t* from =
            frame.data() + std::size_t(sourceRow_[std::size_t(y)]) * std::size_t(kPictureWidth);
        for (int x = 0; x < width_; x += step) {
            const std::uint32_t a = shown[x], b = from[sourceColumn_[std::size_t(x)]];
            // A pixel counts once however many of its channels are off, and the bits above the low
            // 24 are not compared. At tolerance 2, 0x102030 against 0x132030 differs by 3 in one
            // channel and is wrong.
            for (int shift : {16, 8, 0}) {
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance_) {
                    ++wrong;
                    break;
                }
            }
        }
    }
    return wrong;
}

bool StretchedFrames::Shows(const PngImage& image, int left, int top, int mostFrames) {
    if (left < 0 || top < 0 || left + width_ > image.width || top + imageRows_ > image.height) {
        return false;
    }
    // Frames go only forward: a few of every 16 pixels tell the frame, then all are compared.
    for (int k = lastShown_; k < mostFrames; ++k) {
        // The sequence can only be drawn in order, so each frame is kept and its index here is its
        // place in the sequence.
        while (int(frames_.size()) <= k) {
            frames_.push_back(sequence_.Next());
        }
        // The pixels sampled are a subset of those the full pass reads, so a frame rejected here
        // could not have passed that one.
        const long sampled = WrongPixels(image, left, top, frames_[std::size_t(k)], 16);
        fewestSampled_ = fewestSampled_ < 0 ? sampled : std::min(fewestSampled_, sampled);
        if (sampled > 0) {
            continue;
        }
        const long wrong = WrongPixels(image, left, top, frames_[std::size_t(k)], 1);
        fewest_ = fewest_ < 0 ? wrong : std::min(fewest_, wrong);
        if (wrong == 0) {
            // The index stays on this frame and does not move past it, because the next screenshot
            // may show the same frame again.
            lastShown_ = k;
            return true;
        }
    }
    return false;
}

std::string StretchedFrames::Nearest() const {
    return "the nearest frame had " + std::to_string(fewest_) +
           " pixels wrong (-1: none was near; of every 16th pixel, " +
           std::to_string(fewestSampled_) + ")";
}

} // namespace demo_test
