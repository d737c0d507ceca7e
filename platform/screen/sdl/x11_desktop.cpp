// An X11 (or Wayland) desktop on Linux: the displays named in the environment, start-up
// settings for Xlib and D-Bus, the X screen's size as the server has it now, and the DRM render
// nodes that tell whether a GPU exists.
#include <SDL_syswm.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "screen/sdl/desktop.h"

namespace standin::sdl {
namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                               unsigned*, unsigned*);

// Xlib's XGetGeometry, from the copy of libX11 that SDL has loaded already (the program itself
// does not link against Xlib).
GetGeometry getGeometry() {
    static void* library = SDL_LoadObject("libX11.so.6");
    static GetGeometry function =
        library ? reinterpret_cast<GetGeometry>(SDL_LoadFunction(library, "XGetGeometry"))
                : nullptr;
    return function;
}

} // namespace

bool displayMayExist() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

void trimStartup() {
    // With no session bus to talk to, libdbus would try to launch one (dbus-launch) during
    // SDL_Init: slow, and it leaves a daemon behind. SDL needs the bus only for desktop
    // services this program does not use.
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    const bool userBus =
        runtimeDirectory && std::filesystem::exists(std::string(runtimeDirectory) + "/bus", error);
    if (!isSet("DBUS_SESSION_BUS_ADDRESS") && !userBus) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    }
    // The program takes no text input, so Xlib need not parse the locale's table of compose
    // sequences, which is most of the processor time SDL_Init spends.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // With only an X display named, SDL need not probe for a Wayland one (which complains on
    // standard error when no X server answers). A user's SDL_VIDEODRIVER still wins.
    if (!isSet("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
}

// SDL 2.26 keeps the size it found when it started, so without asking the server a change of
// resolution would go unseen.
bool currentScreenSize(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !getGeometry()) {
        return false;
    }
    Display* display = info.info.x11.display;
    Window root = 0;
    int x = 0, y = 0;
    unsigned rootWidth = 0, rootHeight = 0, border = 0, depth = 0;
    if (!getGeometry()(display, DefaultRootWindow(display), &root, &x, &y, &rootWidth, &rootHeight,
                       &border, &depth)) {
        return false;
    }
    width = static_cast<int>(rootWidth);
    height = static_cast<int>(rootHeight);
    return true;
}

bool gpuRenderDeviceExists() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) {
            return true;
        }
    }
    return false;
}

} // namespace standin::sdl
