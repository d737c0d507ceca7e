// One top-level window of the window system shown as a real window through SDL: its title, its
// form (framed, borderless, full screen), its place and size, and the pictures presented in it.
#include "sdl_window.h"

#include <algorithm>

#include "application_icon.h"
#include "rect.h"

namespace standin::sdl {
namespace {

// How long a window manager gets to carry out a change before the result is checked.
constexpr Uint32 settleMilliseconds = 300;
// A window manager that answers a placement again as it did first keeps the window where it
// wants it (a tile); the X server alone carries out every placement, so another one there was
// the outside's (another program's).
constexpr int managerPlacementAttempts = 1;

int widthOf(const RECT& r) {
    return std::max<int>(r.right - r.left, 1);
}
int heightOf(const RECT& r) {
    return std::max<int>(r.bottom - r.top, 1);
}

} // namespace

SdlWindow::SdlWindow(std::uintptr_t id) : id_(id) {}

SdlWindow::~SdlWindow() {
    presenter_.reset();
    if (window_) {
        SDL_DestroyWindow(window_);
    }
}

bool SdlWindow::framedByWindowManager() const {
    int top = 0, left = 0, bottom = 0, right = 0;
    return window_ && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
           (top | left | bottom | right) != 0;
}

void SdlWindow::setState(const WindowState& state) {
    wanted_ = state;
    systemClient_ = state.client;
    dirty_ = true;
}

bool SdlWindow::create(Form form, const Desktop& desktop, std::string& whyNot) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    RECT where = wanted_.client;
    if (form == Form::CoversScreen) {
        flags |= SDL_WINDOW_BORDERLESS;
        where = {0, 0, desktop.width, desktop.height};
    } else if (form == Form::Borderless) {
        flags |= SDL_WINDOW_BORDERLESS;
    } else if (wanted_.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    window_ = SDL_CreateWindow(wanted_.title.c_str(), desktop.x + where.left, desktop.y + where.top,
                               widthOf(where), heightOf(where), flags);
    if (!window_) {
        whyNot = std::string("SDL cannot make a window: ") + SDL_GetError();
        return false;
    }
    showIcon();
    presenter_ = makePresenter(window_, desktop.presentPath, desktop.gpuMayRender, whyNot);
    if (!presenter_) {
        return false;
    }
    title_ = wanted_.title;
    // The window manager's full screen is asked for once the window shows (asksManager).
    if (form == Form::CoversScreen && desktop.fullScreenOnRequest() && !asksManager(desktop)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return true;
}

void SdlWindow::showIcon() {
    const IconView& icon = applicationIcon();
    if (!icon.pixels) {
        return;
    }
    // SDL copies the pixels (on X11 into _NET_WM_ICON).
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(icon.pixels), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (surface) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }
}

bool SdlWindow::asksManager(const Desktop& desktop) const {
    return desktop.link && desktop.placesWindows && desktop.windowManager;
}

void SdlWindow::place(Form form, const Desktop& desktop) {
    if (form == Form::CoversScreen) {
        if (asksManager(desktop)) {
            enterManagersFullScreen(desktop);
            return;
        }
        if (desktop.fullScreenOnRequest()) {
            // Asks the compositor for full screen on the output the window is on: it removes
            // the frame and puts the window above the desktop's panels. The display mode stays
            // as it is.
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        // With no window manager nobody answers that request: cover the screen ourselves.
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowResizable(window_, SDL_FALSE);
        SDL_SetWindowSize(window_, desktop.width, desktop.height);
        SDL_SetWindowPosition(window_, desktop.x, desktop.y);
        SDL_RaiseWindow(window_);
        return;
    }
    if (managersFullScreen_) {
        desktop.link->requestFullScreen(window_, false);
        managersFullScreen_ = false;
    } else if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window_, 0);
    }
    const bool framed = form == Form::Framed;
    SDL_SetWindowBordered(window_, framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window_, framed && wanted_.resizable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(window_, widthOf(wanted_.client), heightOf(wanted_.client));
    // A compositor places windows itself; there SDL's position is the place of the output that
    // the window is on, which the display link reads.
    if (desktop.placesWindows) {
        SDL_SetWindowPosition(window_, desktop.x + wanted_.client.left,
                              desktop.y + wanted_.client.top);
    }
}

void SdlWindow::enterManagersFullScreen(const Desktop& desktop) {
    // The window manager covers the monitor that the window is on: the program's screen is the
    // primary monitor, so a window dragged to another one goes back to it first.
    const RECT now = actualClient(desktop);
    const int centreX = (now.left + now.right) / 2, centreY = (now.top + now.bottom) / 2;
    if (centreX < 0 || centreY < 0 || centreX >= desktop.width || centreY >= desktop.height) {
        SDL_SetWindowPosition(window_, desktop.x + (desktop.width - rectWidth(now)) / 2,
                              desktop.y + (desktop.height - rectHeight(now)) / 2);
    }
    // Some window managers give full screen only to a window whose size may change.
    SDL_SetWindowResizable(window_, SDL_TRUE);
    desktop.link->requestFullScreen(window_, true);
    managersFullScreen_ = true;
}

RECT SdlWindow::actualClient(const Desktop& desktop) const {
    Area area;
    if (!desktop.link || !desktop.link->clientArea(window_, area)) {
        SDL_GetWindowPosition(window_, &area.x, &area.y);
        SDL_GetWindowSize(window_, &area.width, &area.height);
    }
    const int x = area.x - desktop.x, y = area.y - desktop.y;
    return {x, y, x + area.width, y + area.height};
}

void SdlWindow::learnSize(const Desktop& desktop, const RECT& actual) {
    if (desktop.link && desktop.placesWindows) {
        presenter_->setSize(rectWidth(actual), rectHeight(actual));
    }
}

void SdlWindow::checkPlacement(const Desktop& desktop) {
    if (!shown_ || minimized_ || (form_ == Form::CoversScreen && desktop.fullScreenOnRequest())) {
        return;
    }
    const RECT expected =
        form_ == Form::CoversScreen ? RECT{0, 0, desktop.width, desktop.height} : client_;
    const RECT actual = actualClient(desktop);
    learnSize(desktop, actual);
    if (sameRect(actual, expected)) {
        return;
    }
    const int attempts = desktop.windowManager ? managerPlacementAttempts : 0;
    if (placementAttempts_ >= attempts) {
        // The window manager (or the user, or another program) decided: the framed window is
        // where it is, and the window-manager policy makes the window system learn so.
        if (form_ != Form::CoversScreen) {
            reportClient(actual);
        }
        return;
    }
    ++placementAttempts_;
    place(form_, desktop);
    settledAt_ = SDL_GetTicks() + settleMilliseconds;
    checkPending_ = true;
}

bool SdlWindow::sync(const Desktop& desktop, std::string& whyNot) {
    desktop_ = &desktop;
    if (presenter_ && desktop.link) {
        presenter_->setPixelScale(desktop.link->pixelScale());
    }
    if (checkPending_ && SDL_TICKS_PASSED(SDL_GetTicks(), settledAt_)) {
        checkPending_ = false;
        checkPlacement(desktop);
    }
    if (!dirty_) {
        return true;
    }
    dirty_ = false;
    if (!wanted_.visible) {
        if (shown_) {
            SDL_HideWindow(window_);
            shown_ = false;
        }
        return true;
    }

    // A minimised window keeps its place; the window system's client area is empty meanwhile.
    const Form form = wanted_.minimized ? form_ : wanted_.form;
    const RECT client = wanted_.minimized ? client_ : wanted_.client;
    // A window manager's full screen follows the monitor's changes by itself.
    bool changed = !window_ || form != form_ || !sameRect(client, client_) ||
                   (form == Form::CoversScreen && !desktop.fullScreenOnRequest() &&
                    (desktop.width != desktopWidth_ || desktop.height != desktopHeight_));
    if (!window_) {
        if (!create(form, desktop, whyNot)) {
            return false;
        }
    } else if (changed) {
        place(form, desktop);
    }
    form_ = form;
    client_ = client;
    desktopWidth_ = desktop.width;
    desktopHeight_ = desktop.height;
    if (form == Form::CoversScreen && desktop.fullScreenOnRequest() && !desktop.placesWindows) {
        presenter_->setSize(desktop.width, desktop.height);
    } else if (changed) {
        presenter_->setSize(0, 0); // SDL's, until the display says otherwise
    }

    if (wanted_.title != title_) {
        SDL_SetWindowTitle(window_, wanted_.title.c_str());
        title_ = wanted_.title;
    }
    if (!shown_) {
        if (desktop.link && !desktop.link->map(window_)) {
            whyNot = "nothing maps the window (a window manager that never finishes starting?)";
            return false;
        }
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        shown_ = true;
        changed = true;
        // A window manager puts its frame where the window asked to be, which moves the client
        // area off by the frame. The frame is known once the window shows: place it again.
        SDL_PumpEvents();
        if (form_ != Form::CoversScreen && framedByWindowManager()) {
            SDL_SetWindowPosition(window_, desktop.x + client_.left, desktop.y + client_.top);
        }
        if (form_ == Form::CoversScreen && asksManager(desktop)) {
            enterManagersFullScreen(desktop);
        }
    }
    if (wanted_.minimized != minimized_) {
        if (wanted_.minimized) {
            SDL_MinimizeWindow(window_);
        } else {
            SDL_RestoreWindow(window_);
        }
        minimized_ = wanted_.minimized;
    }
    if (changed) {
        settledAt_ = SDL_GetTicks() + settleMilliseconds;
        checkPending_ = true;
        placementAttempts_ = 0;
    }
    return true;
}

bool SdlWindow::present(const PictureView& picture, const RECT& destination, std::string& whyNot) {
    if (!shown_ || minimized_ || !presenter_) {
        return true;
    }
    const RECT inWindow{destination.left - systemClient_.left, destination.top - systemClient_.top,
                        destination.right - systemClient_.left,
                        destination.bottom - systemClient_.top};
    return presenter_->present(picture, inWindow, whyNot);
}

void SdlWindow::repaint() {
    if (!shown_ || minimized_ || !presenter_) {
        return;
    }
    presenter_->repaint();
}

void SdlWindow::reportClient(const RECT& client) {
    client_ = client;
    wanted_.client = client;
    if (desktop_ && desktop_->manager) {
        desktop_->manager->placedOutside(id_, client);
    }
}

void SdlWindow::translate(const SDL_WindowEvent& event, std::deque<InputEvent>& input) {
    InputEvent out;
    out.window = id_;
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        repaint();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (presenter_) {
            presenter_->invalidate();
        }
        [[fallthrough]];
    case SDL_WINDOWEVENT_MOVED:
        // The user moved or resized the framed window. Changes of our own making are still
        // settling and are checked, not reported.
        if (form_ != Form::CoversScreen && shown_ && !minimized_ && !checkPending_ && desktop_) {
            const RECT actual = actualClient(*desktop_);
            learnSize(*desktop_, actual);
            if (!sameRect(actual, client_)) {
                reportClient(actual);
            }
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!minimized_) {
            minimized_ = true;
            out.kind = InputKind::Minimize;
            input.push_back(out);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (minimized_) {
            minimized_ = false;
            out.kind = InputKind::Restore;
            input.push_back(out);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        out.kind = InputKind::Close;
        input.push_back(out);
        break;
    default:
        break;
    }
}

} // namespace standin::sdl
