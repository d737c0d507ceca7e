// The stand-in's one window-manager policy, for the screens that must be their own window manager
// (the terminal, the web page, X11 without one) and for those that ask it what a real manager's
// decision means for the window system:
// - a window shown framed for the first time stays where the program put it, fitted to what the
//   screen can show (the terminal puts a client area on whole cells);
// - a window that covers the screen covers it again when the screen's size changes;
// - any other window shown is centred on a screen whose size changes, and so is a window that
//   covered the screen when its size changed, once it has its frame back: the place the program
//   restores it to belonged to the screen before;
// - a place or size that the outside decided (a real window manager, a tile, the user's move, a
//   placement the manager refused to change) is the window's, and the window system learns it.
// What the policy decides reaches the window system as a user's move or size does on Windows: a
// Resize input event with the window's new client rectangle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "screen/screen.h"

namespace standin::wm {

// Moves a window's client rectangle (screen coordinates) as little as the screen needs to show
// the window, whose outer rectangle is `outer`, there.
using Fit = std::function<RECT(const RECT& outer, const RECT& client)>;

class WindowManager {
  public:
    // Without `fit` a window shows wherever it asks to be.
    explicit WindowManager(Fit fit = nullptr);

    // The screen windows are managed on: (0, 0) to (width, height). The first call sets it; a
    // later one that changes it is a change of the screen's resolution.
    void setScreen(int width, int height);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

    // What the window system shows of a top-level window, as the screen was told.
    void windowChanged(const WindowState& window);
    void windowRemoved(std::uintptr_t id);
    // The outside gave `window` this client rectangle (screen coordinates).
    void placedOutside(std::uintptr_t window, const RECT& client);

    // The next change the window system must learn, as a Resize input event. Each is worked out
    // from the windows as they are when it is taken, so that a burst of the program's own
    // changes (the full-screen toggle) has been told in full first.
    bool takeChange(InputEvent& event);

  private:
    struct Managed {
        WindowState state;
        bool placed = false;           // it has been shown framed, and fitted then
        bool centreWhenFramed = false; // it covered a screen that has changed since
        // What is still to be done for it, worked out when the change is taken.
        bool fit = false;
        bool centre = false;
        bool cover = false;
        bool outside = false;
        RECT outsideClient{};
    };

    Managed* find(std::uintptr_t id);
    void due(Managed& window);
    // Works out what is due for the window: true, with its new client rectangle, when it moves.
    bool decide(Managed& window, RECT& client);
    RECT fitted(const RECT& outer, const RECT& client) const;

    Fit fit_;
    int width_ = 0;
    int height_ = 0;
    bool screenKnown_ = false;
    std::vector<Managed> windows_;
    std::vector<std::uintptr_t> dueOrder_; // windows with something to do, oldest first
};

} // namespace standin::wm
