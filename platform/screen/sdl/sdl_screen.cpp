// The screen on a real desktop through SDL2: top-level windows as real windows, presents,
// the cursor, message boxes, keyboard and window input, waiting for input, the clock.
#include "sdl_screen.h"

#include <cstdio>
#include <cstdlib>

#include "rect.h"
#include "video_driver.h"
#include "virtual_keys.h"
#ifdef STANDIN_SDL_WAYLAND
#include "wayland_presenter.h"
#endif
#ifdef STANDIN_SDL_X11
#include "x11_errors.h"
#endif

namespace standin {
namespace {

// How often the screen's size is asked of the display.
constexpr Uint32 screenCheckMilliseconds = 500;
// How long a wait for input lasts at most while a window's change of place or size is settling,
// so that its outcome is checked in time although no input comes.
constexpr Uint32 settlingCheckMilliseconds = 50;

// A picture can be shown in a window: SDL makes a (hidden) one, and its presenter is made; the
// link to the display is made through it too, so that the screen's size is the display's from
// the start. On Wayland the compositor is asked directly: SDL loads OpenGL for every window
// there, which takes as long as the rest of the start-up, and would load it again for the
// program's window; the link comes with the program's window.
bool windowsShowPictures(sdl::PresentPath path, bool gpuMayRender,
                         std::unique_ptr<sdl::DisplayLink>& link, std::string& whyNot) {
#ifdef STANDIN_SDL_WAYLAND
    if (path != sdl::PresentPath::Renderer && sdl::runningDriver("wayland")) {
        return sdl::wayland::compositorTakesSharedMemory(whyNot);
    }
#endif
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!window) {
        whyNot = std::string("SDL cannot make a window: ") + SDL_GetError();
        return false;
    }
    const bool shows = sdl::makePresenter(window, path, gpuMayRender, whyNot) != nullptr;
    if (shows && !sdl::runningDriver("wayland")) {
        link = sdl::linkTo(window);
    }
    SDL_DestroyWindow(window);
    return shows;
}

// What the screen does when the display can no longer show the program's windows: say why and
// end, as Xlib ends a program whose X server has gone.
[[noreturn]] void giveUp(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Gives back the X error handlers that the screen took on SDL's x11 driver, before SDL goes.
void releaseX11Errors() {
#ifdef STANDIN_SDL_X11
    if (sdl::runningDriver("x11")) {
        sdl::x11::releaseErrors();
    }
#endif
}

} // namespace

bool sdl::mayRunHere(std::string& whyNot) {
    if (!sdl::displayMayExist()) {
        whyNot = "no display is named (DISPLAY and WAYLAND_DISPLAY are unset)";
        return false;
    }
    return true;
}

std::unique_ptr<Screen> sdl::open(std::string& whyNot, sdl::PresentPath path) {
    if (!mayRunHere(whyNot)) {
        return nullptr;
    }
    auto stop = [] {
        releaseX11Errors();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    };
    if (!sdl::startVideo(whyNot)) {
        SDL_Quit();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!sdl::driverShowsPictures()) {
        whyNot = std::string("SDL's only video driver here shows nothing: ") +
                 (driver ? driver : "none");
        return stop();
    }
#ifdef STANDIN_SDL_X11
    if (sdl::runningDriver("x11")) {
        sdl::x11::catchErrors();
    }
#endif
    if (SDL_GetNumVideoDisplays() < 1) {
        whyNot = std::string("SDL found no display: ") + SDL_GetError();
        return stop();
    }
    const bool gpuMayRender = sdl::gpuRenderDeviceExists();
    std::unique_ptr<sdl::DisplayLink> link;
    if (!windowsShowPictures(path, gpuMayRender, link, whyNot)) {
        whyNot = std::string("no picture can be shown on SDL's ") + driver + " driver: " + whyNot;
        return stop();
    }
    return std::make_unique<SdlScreen>(path, gpuMayRender, std::move(link));
}

SdlScreen::SdlScreen(sdl::PresentPath path, bool gpuMayRender,
                     std::unique_ptr<sdl::DisplayLink> link)
    : link_(std::move(link)) {
    desktop_.presentPath = path;
    desktop_.gpuMayRender = gpuMayRender;
    desktop_.link = link_.get();
    desktop_.manager = &manager_;
    // A Wayland compositor places every window itself and ignores where a window asks to be.
    desktop_.placesWindows = !sdl::runningDriver("wayland");
    desktop_.windowManager = link_ && link_->fullScreenManager();
    readScreenSize(false);
}

SdlScreen::~SdlScreen() {
    windows_.clear();
    link_.reset();
    releaseX11Errors();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void SdlScreen::readScreenSize(bool reportChange) {
    sdl::Area monitor;
    if (link_ && link_->screen(monitor)) {
        setScreen(monitor, reportChange);
        return;
    }
    // SDL's first display, where the display itself cannot be asked.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        setScreen({desktop_.x, desktop_.y, mode.w, mode.h}, reportChange);
    }
}

void SdlScreen::watchDesktop() {
    const Uint32 now = SDL_GetTicks();
    if (!SDL_TICKS_PASSED(now, nextScreenCheck_)) {
        return;
    }
    nextScreenCheck_ = now + screenCheckMilliseconds;
    readScreenSize(true);
    watchWindowManager();
}

void SdlScreen::watchWindowManager() {
    if (!link_) {
        return;
    }
    const bool runs = link_->fullScreenManager();
    if (runs == desktop_.windowManager) {
        return;
    }
    desktop_.windowManager = runs;
    if (!runs) {
        // Nobody frames the windows nor gives them the keyboard any more: the program keeps it,
        // as it has it where no window manager ever ran.
        for (auto& window : windows_) {
            if (window->shown()) {
                link_->managerGone(window->sdlWindow());
            }
        }
    }
}

void SdlScreen::checkConnection() {
    if (link_) {
        if (const std::string lost = link_->lost(); !lost.empty()) {
            giveUp(lost);
        }
    }
}

void SdlScreen::setScreen(const sdl::Area& monitor, bool reportChange) {
    desktop_.x = monitor.x;
    desktop_.y = monitor.y;
    if (monitor.width == desktop_.width && monitor.height == desktop_.height) {
        return;
    }
    desktop_.width = monitor.width;
    desktop_.height = monitor.height;
    manager_.setScreen(monitor.width, monitor.height);
    if (reportChange) {
        InputEvent event;
        event.kind = InputKind::ScreenResized;
        event.width = monitor.width;
        event.height = monitor.height;
        pending_.push_back(event);
    }
}

sdl::SdlWindow* SdlScreen::findWindow(std::uintptr_t id) {
    for (auto& window : windows_) {
        if (window->id() == id) {
            return window.get();
        }
    }
    return nullptr;
}

sdl::SdlWindow* SdlScreen::findSdlWindow(Uint32 sdlId) {
    for (auto& window : windows_) {
        if (window->sdlWindow() && SDL_GetWindowID(window->sdlWindow()) == sdlId) {
            return window.get();
        }
    }
    return nullptr;
}

void SdlScreen::updateWindow(const WindowState& window) {
    sdl::SdlWindow* shown = findWindow(window.id);
    if (!shown) {
        windows_.push_back(std::make_unique<sdl::SdlWindow>(window.id));
        shown = windows_.back().get();
    }
    // Who covers the screen depends on whether a window manager runs now, not half a second ago.
    if (window.form == WindowForm::CoversScreen && !shown->covers()) {
        watchWindowManager();
    }
    shown->setState(window);
    manager_.windowChanged(window);
}

void SdlScreen::removeWindow(std::uintptr_t id) {
    std::erase_if(windows_, [id](const auto& window) { return window->id() == id; });
    manager_.windowRemoved(id);
}

void SdlScreen::takeManagerChanges() {
    InputEvent change;
    while (manager_.takeChange(change)) {
        pending_.push_back(change);
    }
}

void SdlScreen::syncWindows() {
    std::string whyNot;
    for (auto& window : windows_) {
        if (!window->sync(desktop_, whyNot)) {
            giveUp("The SDL screen cannot show the program's window: " + whyNot);
        }
    }
    if (!link_ && !windows_.empty() && windows_.front()->sdlWindow()) {
        link_ = sdl::linkTo(windows_.front()->sdlWindow());
        desktop_.link = link_.get();
    }
}

bool SdlScreen::anyWindowSettling() const {
    for (const auto& window : windows_) {
        if (window->settling()) {
            return true;
        }
    }
    return false;
}

void SdlScreen::setCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlScreen::present(std::uintptr_t window, const PictureView& picture,
                        const RECT& destination) {
    if (isEmptyRect(destination)) {
        return;
    }
    syncWindows();
    std::string whyNot;
    if (sdl::SdlWindow* shown = findWindow(window);
        shown && !shown->present(picture, destination, whyNot)) {
        checkConnection();
        giveUp("The SDL screen cannot show the program's picture: " + whyNot);
    }
}

void SdlScreen::messageBox(const std::string& caption, const std::string& text, unsigned type) {
    // The windows shown so far appear behind the box, and the box stays above them.
    syncWindows();
    SDL_Window* parent = nullptr;
    for (const auto& window : windows_) {
        if (window->shown()) {
            parent = window->sdlWindow();
            break;
        }
    }
    const Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), parent) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
}

void SdlScreen::translate(const SDL_Event& event) {
    InputEvent out;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.virtualKey = sdl::virtualKeyFor(event.key.keysym);
        if (out.virtualKey == 0) {
            return;
        }
        out.kind = event.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
        out.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        pending_.push_back(out);
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !active_) {
            active_ = true;
            out.kind = InputKind::Activate;
            pending_.push_back(out);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && active_ &&
                   !SDL_GetKeyboardFocus()) {
            // Focus moving between two of our windows keeps the program active.
            active_ = false;
            out.kind = InputKind::Deactivate;
            pending_.push_back(out);
        } else if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            nextScreenCheck_ = SDL_GetTicks();
        } else if (sdl::SdlWindow* window = findSdlWindow(event.window.windowID)) {
            window->translate(event.window, pending_);
        }
        return;
    case SDL_DISPLAYEVENT:
        nextScreenCheck_ = SDL_GetTicks();
        return;
    case SDL_QUIT:
        // On Wayland, SDL's only word that the connection to the compositor broke; otherwise
        // Ctrl+C or SIGTERM, which close the program's window as the user would.
        checkConnection();
        for (const auto& window : windows_) {
            if (window->shown()) {
                out.kind = InputKind::Close;
                out.window = window->id(); // also while the program is not the active one
                pending_.push_back(out);
                return;
            }
        }
        return;
    default:
        return;
    }
}

bool SdlScreen::pollEvent(InputEvent& event) {
    syncWindows();
    watchDesktop();
    takeManagerChanges();
    SDL_Event sdlEvent;
    while (pending_.empty() && SDL_PollEvent(&sdlEvent)) {
        translate(sdlEvent);
        takeManagerChanges();
    }
    checkConnection();
    if (pending_.empty()) {
        return false;
    }
    event = pending_.front();
    pending_.pop_front();
    return true;
}

void SdlScreen::waitEvent() {
    while (pending_.empty()) {
        syncWindows();
        watchDesktop();
        takeManagerChanges();
        if (!pending_.empty()) {
            return;
        }
        SDL_Event sdlEvent;
        // A window still settling is checked again soon, and the desktop is watched while the
        // program waits too (a window manager that dies takes the focus with it).
        const bool arrived = SDL_WaitEventTimeout(
            &sdlEvent, anyWindowSettling() ? settlingCheckMilliseconds : screenCheckMilliseconds);
        if (arrived) {
            translate(sdlEvent);
            takeManagerChanges();
        }
        checkConnection();
    }
}

} // namespace standin
