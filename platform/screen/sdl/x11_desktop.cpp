// The X11 display beneath SDL's x11 driver, on SDL's own connection: the primary monitor (RandR's
// monitors), the window manager (the EWMH's _NET_SUPPORTING_WM_CHECK and _NET_SUPPORTED), its
// full screen (_NET_WM_STATE_FULLSCREEN), and a window's real place on the screen.
#include "x11_desktop.h"

#include <X11/Xatom.h>
#ifdef STANDIN_SDL_X11_RANDR
#include <X11/extensions/Xrandr.h>
#endif

#include <algorithm>
#include <vector>

#include "native_handles.h"
#include "x11_errors.h"

namespace standin::sdl::x11 {
namespace {

// How long a window manager gets to map a window before the request is made again, and how many
// times it is made.
constexpr Uint32 mapPatienceMilliseconds = 250;
constexpr int mapAttempts = 40;
constexpr Uint32 mapPollMilliseconds = 5;

// The EWMH's actions on _NET_WM_STATE, and the source that a normal application gives.
constexpr long stateRemove = 0;
constexpr long stateAdd = 1;
constexpr long sourceApplication = 1;

class X11Link final : public DisplayLink {
  public:
    explicit X11Link(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        supportingCheck_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        supported_ = XInternAtom(display_, "_NET_SUPPORTED", False);
        state_ = XInternAtom(display_, "_NET_WM_STATE", False);
        fullScreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
        frameExtents_ = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
#ifdef STANDIN_SDL_X11_RANDR
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Monitors came with RandR 1.5.
        monitors_ = XRRQueryExtension(display_, &eventBase, &errorBase) &&
                    XRRQueryVersion(display_, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 5));
#endif
    }

    // RandR's primary monitor, or its first where none is primary, or the whole X screen where
    // RandR has no monitors. SDL 2.26 knows outputs, not monitors, and keeps the sizes it found
    // when it started.
    bool screen(Area& monitor) override {
#ifdef STANDIN_SDL_X11_RANDR
        if (monitors_) {
            int count = 0;
            XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
            if (monitors && count > 0) {
                const XRRMonitorInfo* chosen = std::find_if(
                    monitors, monitors + count, [](const auto& m) { return m.primary; });
                if (chosen == monitors + count) {
                    chosen = monitors;
                }
                monitor = {chosen->x, chosen->y, chosen->width, chosen->height};
            }
            if (monitors) {
                XRRFreeMonitors(monitors);
            }
            if (count > 0) {
                return true;
            }
        }
#endif
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(display_, root_, &root, &x, &y, &width, &height, &border, &depth)) {
            return false;
        }
        monitor = {0, 0, static_cast<int>(width), static_cast<int>(height)};
        return true;
    }

    // The screen's error handler ends the program, with a line on standard error, when the
    // server goes away.
    std::string lost() override {
        return {};
    }

    bool fullScreenManager() override {
        if (!managerRuns()) {
            return false;
        }
        const std::vector<long> atoms = property(root_, supported_, XA_ATOM);
        return std::find(atoms.begin(), atoms.end(), static_cast<long>(fullScreen_)) != atoms.end();
    }

    void requestFullScreen(SDL_Window* window, bool on) override {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = xWindow(window);
        event.xclient.message_type = state_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? stateAdd : stateRemove;
        event.xclient.data.l[1] = static_cast<long>(fullScreen_);
        event.xclient.data.l[3] = sourceApplication;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_);
    }

    bool clientArea(SDL_Window* window, Area& area) override {
        const Window xwindow = xWindow(window);
        XWindowAttributes attributes;
        Window child = 0;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(display_, xwindow, &attributes) ||
            !XTranslateCoordinates(display_, xwindow, root_, 0, 0, &x, &y, &child)) {
            return false;
        }
        area = {x, y, attributes.width, attributes.height};
        return true;
    }

    bool map(SDL_Window* window) override {
        const Window xwindow = xWindow(window);
        for (int attempt = 0; attempt < mapAttempts; ++attempt) {
            XMapRaised(display_, xwindow);
            XFlush(display_);
            const Uint32 until = SDL_GetTicks() + mapPatienceMilliseconds;
            do {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, xwindow, &attributes) &&
                    attributes.map_state != IsUnmapped) {
                    return true;
                }
                SDL_Delay(mapPollMilliseconds);
            } while (!SDL_TICKS_PASSED(SDL_GetTicks(), until));
        }
        return false;
    }

    // The frame's extents stay on the window when its manager dies, and SDL would go on moving
    // the window by them; SDL reads them again when they change.
    void managerGone(SDL_Window* window) override {
        const Window xwindow = xWindow(window);
        const long none[4] = {0, 0, 0, 0};
        XChangeProperty(display_, xwindow, frameExtents_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(none), 4);
        XSetInputFocus(display_, xwindow, RevertToParent, CurrentTime);
        XFlush(display_);
    }

  private:
    Window xWindow(SDL_Window* window) const {
        const std::optional<SDL_SysWMinfo> info = nativeHandles(window, SDL_SYSWM_X11);
        return info ? info->info.x11.window : None;
    }

    // The values of a property of 32-bit items of `type`; empty when it has none, also when
    // `window` is gone.
    std::vector<long> property(Window window, Atom name, Atom type) {
        ErrorCheck errors(display_);
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display_, window, name, 0, 4096, False, type, &actualType, &format,
                               &count, &after, &data) == Success &&
            actualType == type && format == 32 && data) {
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        if (data) {
            XFree(data);
        }
        return errors.failure().empty() ? values : std::vector<long>{};
    }

    // A window manager runs when the root names its check window and that window names itself:
    // a manager that died leaves the root's property behind.
    bool managerRuns() {
        const std::vector<long> check = property(root_, supportingCheck_, XA_WINDOW);
        if (check.size() != 1) {
            return false;
        }
        const Window manager = static_cast<Window>(check.front());
        const std::vector<long> itself = property(manager, supportingCheck_, XA_WINDOW);
        return itself.size() == 1 && static_cast<Window>(itself.front()) == manager;
    }

    Display* display_;
    Window root_;
    Atom supportingCheck_ = None;
    Atom supported_ = None;
    Atom state_ = None;
    Atom fullScreen_ = None;
    Atom frameExtents_ = None;
    bool monitors_ = false;
};

} // namespace

std::unique_ptr<DisplayLink> linkTo(SDL_Window* window) {
    const std::optional<SDL_SysWMinfo> info = nativeHandles(window, SDL_SYSWM_X11);
    if (!info) {
        return nullptr;
    }
    return std::make_unique<X11Link>(info->info.x11.display);
}

} // namespace standin::sdl::x11
