// The demo's frames drawn in this process, one after the other as the program draws them.
#include "support/frame_sequence.h"

#include <windows.h>
#include <d3d8.h>

#include <cstring>

#include "app/demo.h"
#include "app/window.h"
#include "display/display.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "testing.h"

namespace demo_test {

// The headless screen is chosen before the window is created; the display is built on that window,
// and the scene on the initialised display.
FrameSequence::FrameSequence() {
    standin::testing::useHeadlessScreen({});
    window_ = std::make_unique<CWindow>(g_title, 640, 400);
    display_ = std::make_unique<CDisplay>(window_.get(), g_backBufferWidth, g_backBufferHeight);
    display_->Init();
    scene_ = std::make_unique<Scene>();
    BuildScene(*scene_, *display_);
}

FrameSequence::~FrameSequence() {
    // Runs while the members still live. They are then destroyed in reverse order, so the display
    // goes before the window it was given.
    ReleaseScene(*scene_);
}

const std::vector<std::uint32_t>& FrameSequence::Next() {
    RenderFrame(*scene_, *display_, clock_);
    clock_ = NextClock(clock_);
    IDirect3DDevice8* device = display_->device;
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* copy = nullptr;
    D3DLOCKED_RECT locked{};
    // If a step below fails, the caller gets an all-black frame, not the previous one.
    pixels_.assign(320 * 200, 0);
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
        SUCCEEDED(device->CreateImageSurface(320, 200, D3DFMT_X8R8G8B8, &copy)) &&
        SUCCEEDED(device->CopyRects(back, nullptr, 0, copy, nullptr)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits);
        // Pitch may exceed the 1280 bytes of a row's pixels, so rows are copied one by one.
        for (int y = 0; y < 200; ++y, row += locked.Pitch) {
            std::memcpy(&pixels_[std::size_t(y) * 320], row, 320 * 4);
        }
        // The top byte of X8R8G8B8 carries no colour, so it is cleared to keep frames comparable.
        for (std::uint32_t& pixel : pixels_) {
            pixel &= 0x00FFFFFF;
        }
        copy->UnlockRect();
    }
    if (copy) {
        copy->Release();
    }
    if (back) {
        back->Release();
    }
    return pixels_;
}

// The clock moves only by drawing, so earlier frames are drawn and dropped: first 2 and count 3
// draw five frames and return the last three.
std::vector<std::vector<std::uint32_t>> FramesOfTheSequence(int first, int count) {
    FrameSequence sequence;
    for (int k = 0; k < first; ++k) {
        sequence.Next();
    }
    std::vector<std::vector<std::uint32_t>> frames;
    for (int k = 0; k < count; ++k) {
        // Stores a copy, since Next overwrites the buffer it returns.
        frames.push_back(sequence.Next());
    }
    return frames;
}

} // namespace demo_test
