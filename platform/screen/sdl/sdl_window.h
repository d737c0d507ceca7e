// One top-level window of the window system shown as a real window through SDL: its title, its
// form (framed, borderless, full screen), its place and size, and the pictures presented in it.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "desktop.h"
#include "screen/screen.h"
#include "window_presenter.h"

namespace standin::sdl {

class SdlWindow {
  public:
    explicit SdlWindow(std::uintptr_t id);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    std::uintptr_t id() const { return id_; }
    SDL_Window* sdlWindow() const { return window_; }
    bool shown() const { return shown_; }
    // The window system wants it in the covering form.
    bool covers() const { return wanted_.form == WindowForm::CoversScreen; }
    // A window manager has put a frame around this window.
    bool framedByWindowManager() const;

    // Records what the window system wants; sync() makes it so.
    void setState(const WindowState& state);
    // Brings the real window in line with the wanted state. Changes are made here, not in
    // setState, so that a burst of changes (a full-screen toggle) reaches the screen once.
    // A placement that the window manager keeps refusing is the window's, as the outside's.
    // False, with SDL's reason in `whyNot`, when the window cannot be made.
    bool sync(const Desktop& desktop, std::string& whyNot);
    // True while a change of place or size may still be under way (until sync checks it).
    bool settling() const { return checkPending_; }

    // False, with the reason in `whyNot`, when the window can show no picture.
    bool present(const PictureView& picture, const RECT& destination, std::string& whyNot);

    // Turns an SDL window event for this window into input for the window system.
    void translate(const SDL_WindowEvent& event, std::deque<InputEvent>& input);

  private:
    using Form = WindowForm;

    bool create(Form form, const Desktop& desktop, std::string& whyNot);
    // The application's icon on the window, where start-up gave one.
    void showIcon();
    // Whether the covering form is asked of an X window manager through the display link.
    bool asksManager(const Desktop& desktop) const;
    void place(Form form, const Desktop& desktop);
    void enterManagersFullScreen(const Desktop& desktop);
    void checkPlacement(const Desktop& desktop);
    // Tells the presenter the client area's size as the X server has it.
    void learnSize(const Desktop& desktop, const RECT& actual);
    // Where the client area is, in the window system's coordinates.
    RECT actualClient(const Desktop& desktop) const;
    // The outside (a window manager, the user) gave the window `client`: the window-manager
    // policy turns that into the window system's change.
    void reportClient(const RECT& client);
    void repaint();

    std::uintptr_t id_;
    WindowState wanted_;
    // The client area where the window system has it, as it last told: its presents are measured
    // from there, also while a placement reported to it (wanted_.client) has not reached it yet.
    RECT systemClient_{};
    const Desktop* desktop_ = nullptr; // the screen's, from the first sync on
    bool dirty_ = false;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowPresenter> presenter_;
    // What the real window was last given.
    bool shown_ = false;
    bool minimized_ = false;
    Form form_ = Form::Framed;
    bool managersFullScreen_ = false; // asked of the window manager, not of SDL
    RECT client_{};
    std::string title_;
    int desktopWidth_ = 0;
    int desktopHeight_ = 0;

    // A window manager answers a change asynchronously and may get it wrong; the placement is
    // checked once it has had time to settle, and made again if it is off.
    Uint32 settledAt_ = 0;
    bool checkPending_ = false;
    int placementAttempts_ = 0;
};

} // namespace standin::sdl
