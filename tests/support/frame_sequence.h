// The demo's frames in the order the running program draws them, rendered in this process on
// the headless screen: the n-th call of Next draws the n-th present's frame, the one for
// ClockOfPresent(n) (support/render_frame.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CWindow;
class CDisplay;
struct Scene;

namespace demo_test {

class FrameSequence {
  public:
    FrameSequence();
    ~FrameSequence();
    // The next frame's back buffer, 320x200 pixels of 0x00RRGGBB.
    const std::vector<std::uint32_t>& Next();

  private:
    std::unique_ptr<CWindow> window_;
    std::unique_ptr<CDisplay> display_;
    std::unique_ptr<Scene> scene_;
    int clock_ = 5000000;
    std::vector<std::uint32_t> pixels_;
};

// Frames [first, first + count) of the sequence.
std::vector<std::vector<std::uint32_t>> FramesOfTheSequence(int first, int count);

} // namespace demo_test
