// Screenshots of a terminal in full screen held against the demo's frames stretched
// nearest-neighbour to the pixels of its whole text area, as the terminal screen shows them
// where the terminal shows images: the frame a screenshot shows is found among those the demo
// can have drawn so far (rendered in this process, in order), and every pixel compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/frame_sequence.h"
#include "support/png_file.h"

namespace demo_test {

class StretchedFrames {
  public:
    // A text area of `width` x `height` pixels whose first `imageRows` rows show the picture;
    // a pixel may be off by `tolerance` in each channel.
    StretchedFrames(int width, int height, int imageRows, int tolerance);

    // Whether `image`, with the text area at (`left`, `top`), shows one of the frames from the
    // one it showed last up to frame `mostFrames` exactly (within the tolerance).
    bool Shows(const PngImage& image, int left, int top, int mostFrames);
    // For a failure's message: the fewest pixels wrong of the nearest frame (-1: none was near),
    // and the fewest of every 16th pixel.
    std::string Nearest() const;

  private:
    // The pixels of the text area that differ from `frame` stretched; every `step`-th of them.
    long WrongPixels(const PngImage& image, int left, int top,
                     const std::vector<std::uint32_t>& frame, int step) const;

    int width_, imageRows_, tolerance_;
    std::vector<int> sourceColumn_, sourceRow_;
    FrameSequence sequence_;
    std::vector<std::vector<std::uint32_t>> frames_; // rendered as far as needed
    int lastShown_ = 0;
    long fewest_ = -1, fewestSampled_ = -1;
};

} // namespace demo_test
