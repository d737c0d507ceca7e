// The one window-manager policy: fitting, covering, centring and the outside's placements, turned
// into the window system's changes.
#include "window_manager.h"

#include <algorithm>
#include <utility>

#include "rect.h"

namespace standin::wm {

WindowManager::WindowManager(Fit fit) : fit_(std::move(fit)) {}

// The pointer goes into windows_, so it holds only until a window is added or removed.
WindowManager::Managed* WindowManager::find(std::uintptr_t id) {
    for (Managed& window : windows_) {
        if (window.state.id == id) {
            return &window;
        }
    }
    return nullptr;
}

// Queues ids, not pointers, since windows_ may move its elements. A window already queued keeps
// its place, and its new work joins what is pending.
void WindowManager::due(Managed& window) {
    if (std::find(dueOrder_.begin(), dueOrder_.end(), window.state.id) == dueOrder_.end()) {
        dueOrder_.push_back(window.state.id);
    }
}

// Only flags the visible windows; decide() works out the rectangles later. Two changes before the
// next takeChange therefore give a window one move, for the latest size.
void WindowManager::setScreen(int width, int height) {
    const bool changed = screenKnown_ && (width != width_ || height != height_);
    width_ = width;
    height_ = height;
    screenKnown_ = true;
    if (!changed) {
        return;
    }
    for (Managed& window : windows_) {
        if (!window.state.visible) {
            continue;
        }
        // Decided from the form the window had on the screen before: the window system works
        // out the forms anew for the new screen, and a covering window then no longer covers.
        if (window.state.form == WindowForm::CoversScreen) {
            window.cover = true;
            window.centreWhenFramed = true;
        } else {
            window.centre = true;
        }
        due(window);
    }
}

void WindowManager::windowChanged(const WindowState& state) {
    Managed* window = find(state.id);
    if (!window) {
        windows_.push_back({});
        window = &windows_.back();
    }
    // Stored before due() is called, which reads the id from it. The pending flags lie outside the
    // state and survive the update.
    window->state = state;
    const bool framed = state.visible && state.form == WindowForm::Framed;
    // `placed` is never cleared, so hiding and showing the window again does not fit it a second
    // time.
    if (framed && !window->placed) {
        window->placed = true;
        window->fit = true;
        due(*window);
    }
    if (framed && window->centreWhenFramed) {
        window->centreWhenFramed = false;
        window->centre = true;
        due(*window);
    }
}

void WindowManager::windowRemoved(std::uintptr_t id) {
    std::erase_if(windows_, [id](const Managed& window) { return window.state.id == id; });
    // Clears the queue as well, so a later window with the same id does not inherit the old one's
    // turn.
    std::erase(dueOrder_, id);
}

// A later placement replaces one not yet taken; an unknown id is ignored.
void WindowManager::placedOutside(std::uintptr_t id, const RECT& client) {
    if (Managed* window = find(id)) {
        window->outside = true;
        window->outsideClient = client;
        due(*window);
    }
}

RECT WindowManager::fitted(const RECT& outer, const RECT& client) const {
    return fit_ ? fit_(outer, client) : client;
}

// Takes all the flags down at once and acts on the first that applies: outside, cover, centre,
// fit. The rest are dropped, not kept for another event; centring loses nothing by this, as it
// fits its result too.
bool WindowManager::decide(Managed& window, RECT& client) {
    const WindowState& state = window.state;
    const bool outside = std::exchange(window.outside, false);
    const bool cover = std::exchange(window.cover, false);
    const bool centre = std::exchange(window.centre, false);
    const bool fit = std::exchange(window.fit, false);
    if (outside) {
        client = window.outsideClient;
    } else if (cover && state.form != WindowForm::Framed) {
        // Unless the program has given it its frame back meanwhile.
        client = {0, 0, width_, height_};
    } else if (centre && state.form != WindowForm::CoversScreen) {
        // With a screen 1000 wide and a window 640 wide at left 100, the centred left is 360 >> 1
        // = 180, so dx is 80. The shift rounds down for a window larger than the screen: -5 >> 1
        // is -3.
        const LONG dx = ((width_ - rectWidth(state.outer)) >> 1) - state.outer.left;
        const LONG dy = ((height_ - rectHeight(state.outer)) >> 1) - state.outer.top;
        client = fitted({state.outer.left + dx, state.outer.top + dy, state.outer.right + dx,
                         state.outer.bottom + dy},
                        {state.client.left + dx, state.client.top + dy, state.client.right + dx,
                         state.client.bottom + dy});
    } else if (fit) {
        client = fitted(state.outer, state.client);
    } else {
        return false;
    }
    // A window already in the right place yields no event, though its flags are spent.
    return !sameRect(client, state.client);
}

// Skips queued windows that are gone or need no move, and returns false, with the event untouched,
// once the queue is empty.
bool WindowManager::takeChange(InputEvent& event) {
    while (!dueOrder_.empty()) {
        const std::uintptr_t id = dueOrder_.front();
        dueOrder_.erase(dueOrder_.begin());
        Managed* window = find(id);
        RECT client{};
        if (!window || !decide(*window, client)) {
            continue;
        }
        event = {};
        event.kind = InputKind::Resize;
        event.window = id;
        event.rect = client;
        // The window system takes the change as it is given; its next update says the same.
        window->state.outer.left += client.left - window->state.client.left;
        // Each outer edge moves as far as its client edge, which keeps the frame's thickness: a
        // client top going from 120 to 140 takes an outer top of 90 to 110.
        window->state.outer.top += client.top - window->state.client.top;
        window->state.outer.right += client.right - window->state.client.right;
        window->state.outer.bottom += client.bottom - window->state.client.bottom;
        // Stored last, because the four lines above measure from the old client rectangle.
        window->state.client = client;
        return true;
    }
    return false;
}

} // namespace standin::wm
