// The screen in a web browser: a desktop the shape of the monitor, sized when the program starts,
// shown scaled in the page's viewport. Top-level windows are drawn on it with their frames, the
// window-manager policy deciding what the window system learns and a covering window asking the
// browser for full screen; presents go to a canvas in the window's client area, message boxes
// are dialogs in the page, and the browser's keys, focus and visibility (and the page's on-screen
// keys) are the input.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "screen/screen.h"
#include "window_manager.h"

namespace standin {

class WebScreen final : public Screen {
  public:
    WebScreen();
    ~WebScreen() override;
    WebScreen(const WebScreen&) = delete;
    WebScreen& operator=(const WebScreen&) = delete;

    int width() override;
    int height() override;
    bool hasDisplay() override;

    void updateWindow(const WindowState& window) override;
    void removeWindow(std::uintptr_t id) override;
    void setCursorVisible(bool visible) override;
    void present(std::uintptr_t window, const PictureView& picture,
                 const RECT& destination) override;
    void messageBox(const std::string& caption, const std::string& text, unsigned type) override;
    bool pollEvent(InputEvent& event) override;
    void waitEvent() override;
    std::uint32_t ticks() override;
    void waitPastTick(std::uint32_t tick) override;

  private:
    // Hands the page's thread back to the browser until the page's clock reads `until`
    // (milliseconds; now or earlier: for one turn of its event loop).
    void yieldToBrowser(double until);
    // The browser's full screen while a window covers the desktop, and not otherwise.
    void followCoveringWindows();

    wm::WindowManager manager_;
    std::vector<std::uintptr_t> covering_; // the windows shown covering the desktop
    bool fullScreen_ = false;              // the page has been asked for full screen
    std::vector<std::uint32_t> pixels_;    // the last present, as the canvas takes it
    bool yieldedSincePresent_ = false;
};

} // namespace standin
