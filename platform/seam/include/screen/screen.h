// The seam between the stand-in and the outside world: what a screen shows (top-level windows,
// presented pictures, the cursor, message boxes) and what it reports (input, its size, the clock).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "raster/image.h"

namespace standin {

// A picture in X8R8G8B8 (0x00RRGGBB per pixel), rows from the top, `pitch` pixels apart.
using PictureView = raster::ImageView;

// How a top-level window looks, decoded from its styles by the window system.
enum class WindowForm {
    Framed,      // a title bar and a frame (resizable when `WindowState::resizable`)
    Borderless,  // no frame, at its own place and size
    CoversScreen // no frame, and the client area covers the whole screen
};

// What the outside world sees of one top-level window. Rectangles are in screen coordinates.
struct WindowState {
    std::uintptr_t id = 0; // the window's handle value
    std::string title;
    RECT outer{};
    RECT client{};
    WindowForm form = WindowForm::Framed;
    bool resizable = false; // the user may resize the frame
    bool visible = false;
    bool minimized = false;
    bool blackBackground = false; // the class brush is the stock black brush
};

enum class InputKind {
    KeyDown,       // virtualKey, alt
    KeyUp,         // virtualKey, alt
    Activate,      // the application gains the foreground
    Deactivate,    // the application loses it
    Close,         // the user asks to close `window`
    Minimize,      // the user minimises `window`
    Restore,       // the user restores `window`
    Resize,        // the user gives `window` the client rectangle `rect` (screen coordinates)
    ScreenResized, // the screen's resolution is now `width` by `height`
    BoxDismissed,  // the user dismissed the message box that openMessageBox left up
};

struct InputEvent {
    InputKind kind = InputKind::KeyDown;
    std::uintptr_t window = 0; // 0: the foreground window
    int virtualKey = 0;
    bool alt = false;   // Alt is held while the key goes down or up
    bool click = false; // Activate: by a mouse click on one of the application's windows
    RECT rect{};
    int width = 0;
    int height = 0;
};

class Screen {
  public:
    virtual ~Screen() = default;

    // The primary screen's size in pixels; its format is always X8R8G8B8.
    virtual int width() = 0;
    virtual int height() = 0;
    // False when there is no display to draw on: Direct3D then finds no adapter.
    virtual bool hasDisplay() = 0;

    // A top-level window was created or changed (title, rectangles, style, visibility).
    virtual void updateWindow(const WindowState& window) = 0;
    virtual void removeWindow(std::uintptr_t id) = 0;
    virtual void setCursorVisible(bool visible) = 0;

    // Shows `picture` stretched (nearest neighbour) over `destination`, in screen coordinates,
    // inside the top-level window `window`. An empty destination shows nothing.
    virtual void present(std::uintptr_t window, const PictureView& picture,
                         const RECT& destination) = 0;

    // A modal box with one OK button; returns when the user has dismissed it.
    virtual void messageBox(const std::string& caption, const std::string& text, unsigned type) = 0;
    // The same box, left up while the window system runs its modal loop as Windows does: true
    // when the box is up, and stays up until a BoxDismissed event reports the user's answer or
    // closeMessageBox takes it away because a quit request ended the loop first. The default,
    // false, says that this screen has no such boxes: the window system then calls messageBox.
    virtual bool openMessageBox(const std::string& /*caption*/, const std::string& /*text*/,
                                unsigned /*type*/) {
        return false;
    }
    virtual void closeMessageBox() {}

    // Takes the next input event, if there is one.
    virtual bool pollEvent(InputEvent& event) = 0;
    // Blocks until an input event is ready for pollEvent.
    virtual void waitEvent() = 0;
    // Milliseconds, wrapping at 2^32. The default is the steady clock.
    virtual std::uint32_t ticks();
    // Waits without spinning until ticks() has passed `tick`, which may lie a few milliseconds
    // ahead; a screen may return sooner, since the clock is read again either way. The window
    // system calls it when the program reads the clock again within the same millisecond, so
    // that a busy wait on the clock sleeps. The default sleeps until the steady clock has
    // passed `tick`.
    virtual void waitPastTick(std::uint32_t tick);

    // What the device's TestCooperativeLevel reports now: a display can take the device away.
    virtual HRESULT deviceState() { return 0; }
};

// The screen the stand-in talks to. Start-up code (or a test) sets it before WinMain runs.
Screen& screen();
void setScreen(Screen* screen);

} // namespace standin
