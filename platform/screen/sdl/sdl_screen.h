// The screen on a real desktop through SDL2: top-level windows as real windows, presents,
// the cursor, message boxes, keyboard and window input, waiting for input, the clock.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "screen/screen.h"
#include "screen/sdl.h"
#include "desktop.h"
#include "display_link.h"
#include "sdl_window.h"
#include "window_manager.h"
#include "window_presenter.h"

namespace standin {

class SdlScreen final : public Screen {
  public:
    // Called once SDL's video runs on a display that shows real pictures; `link` is the link to
    // the display where it could be made before the first window (on X11).
    SdlScreen(sdl::PresentPath path, bool gpuMayRender, std::unique_ptr<sdl::DisplayLink> link);
    ~SdlScreen() override;
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    int width() override { return desktop_.width; }
    int height() override { return desktop_.height; }
    bool hasDisplay() override { return true; }

    void updateWindow(const WindowState& window) override;
    void removeWindow(std::uintptr_t id) override;
    void setCursorVisible(bool visible) override;
    void present(std::uintptr_t window, const PictureView& picture,
                 const RECT& destination) override;
    void messageBox(const std::string& caption, const std::string& text, unsigned type) override;
    bool pollEvent(InputEvent& event) override;
    void waitEvent() override;

  private:
    sdl::SdlWindow* findWindow(std::uintptr_t id);
    sdl::SdlWindow* findSdlWindow(Uint32 sdlId);
    void syncWindows();
    bool anyWindowSettling() const;
    void translate(const SDL_Event& event);
    void readScreenSize(bool reportChange);
    // Asks the display now and then what changed: the screen's size, the window manager.
    void watchDesktop();
    void watchWindowManager();
    void checkConnection();
    void setScreen(const sdl::Area& monitor, bool reportChange);
    // What the window-manager policy has decided, as input.
    void takeManagerChanges();

    // What the display tells beyond SDL (on Wayland asked through the first window once it
    // exists). It outlives the windows, which use it.
    std::unique_ptr<sdl::DisplayLink> link_;
    // Where windows go when the screen changes, and what the outside's placements mean.
    wm::WindowManager manager_;
    sdl::Desktop desktop_;
    std::vector<std::unique_ptr<sdl::SdlWindow>> windows_;
    std::deque<InputEvent> pending_;
    bool active_ = true; // the window system activates the program when its first window shows
    Uint32 nextScreenCheck_ = 0;
};

} // namespace standin
