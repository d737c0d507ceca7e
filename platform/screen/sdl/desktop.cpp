// The desktop beneath SDL: the displays named in the environment, the start-up settings for
// each video driver, the DRM render nodes that tell whether a GPU exists, and the link to the
// display for the drivers this build knows beyond SDL.
#include "desktop.h"

#include <cstdlib>
#include <filesystem>

#ifdef STANDIN_SDL_X11
#include "x11_desktop.h"
#endif
#ifdef STANDIN_SDL_WAYLAND
#include "wayland_desktop.h"
#endif

namespace standin::sdl {
namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

bool composeFileTrimmed = false;

} // namespace

bool displayMayExist() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

bool displayNamedFor(const std::string& driver) {
    return (driver == "x11" && isSet("DISPLAY")) ||
           (driver == "wayland" && isSet("WAYLAND_DISPLAY"));
}

void trimStartup(const std::string& driver) {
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
    // sequences, which is most of the processor time SDL_Init spends on X11. Elsewhere the
    // variable would reach xkbcommon, which cannot read /dev/null and says so.
    if (driver == "x11" && !std::getenv("XCOMPOSEFILE")) {
        setenv("XCOMPOSEFILE", "/dev/null", 1);
        composeFileTrimmed = true;
    }
}

void undoStartupTrims() {
    if (composeFileTrimmed) {
        unsetenv("XCOMPOSEFILE");
        composeFileTrimmed = false;
    }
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

std::unique_ptr<DisplayLink> linkTo(SDL_Window* window) {
    std::unique_ptr<DisplayLink> link;
#ifdef STANDIN_SDL_X11
    link = x11::linkTo(window);
#endif
#ifdef STANDIN_SDL_WAYLAND
    if (!link) {
        link = wayland::linkTo(window);
    }
#endif
    return link;
}

} // namespace standin::sdl
