// Which of SDL's video drivers the screen starts: the displays named in the environment, the
// start-up settings for each driver, and the DRM render nodes that tell whether a GPU exists.
#include "video_driver.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace standin::sdl {
namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// True when the environment names a display for SDL's video driver `driver`.
bool displayNamedFor(const std::string& driver) {
    return (driver == "x11" && isSet("DISPLAY")) ||
           (driver == "wayland" && isSet("WAYLAND_DISPLAY"));
}

bool composeFileTrimmed = false;

// Settings that spare SDL start-up work this program does not need, for `driver`. Each one only
// fills in what the user has not set.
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

// Takes back the trims of a driver that then failed to start.
void undoStartupTrims() {
    if (composeFileTrimmed) {
        unsetenv("XCOMPOSEFILE");
        composeFileTrimmed = false;
    }
}

// How this program differs from SDL's defaults, whichever driver runs.
void setHints() {
    // SDL turns Ctrl+C and SIGTERM into its quit event, which the screen takes as a close; SDL's
    // own quit when the last window closes would be a second close.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A full-screen window stays where it is when a message box or another window takes the
    // focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}

// True when DISPLAY names another X screen than the first (":0.1").
bool namesLaterScreen() {
    const char* display = std::getenv("DISPLAY");
    const char* colon = display ? std::strrchr(display, ':') : nullptr;
    const char* dot = colon ? std::strchr(colon, '.') : nullptr;
    return dot && std::atoi(dot + 1) > 0;
}

// Hints that depend on the driver SDL runs.
void setDriverHints(const std::string& driver) {
    if (driver != "x11") {
        return;
    }
    // On X11 the window surface goes straight to the X server through shared memory, not
    // through an OpenGL texture (which costs much more on a software OpenGL, and starts it up
    // first). Other drivers may have no window surface but the OpenGL one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Through RandR, SDL 2 makes its displays of every X screen's outputs, the first screen's
    // first unless DISPLAY's screen has a primary output, and makes a window on the screen of the
    // display that holds its position: the first screen's, whichever DISPLAY names. Without
    // RandR its one display is DISPLAY's screen; the screen asks RandR for the monitors itself.
    if (namesLaterScreen()) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_DEFAULT);
    }
}

bool startDriver(const char* driver, std::string& whyNot) {
    if (driver) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        return true;
    }
    whyNot += std::string(whyNot.empty() ? "" : "; ") + "SDL could not start its video" +
              (driver ? std::string(" on ") + driver : std::string()) + ": " + SDL_GetError();
    return false;
}

} // namespace

bool displayMayExist() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

bool startVideo(std::string& whyNot) {
    setHints();
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen && *chosen) {
        const std::string driver = chosen;
        trimStartup(driver);
        setDriverHints(driver);
        return startDriver(nullptr, whyNot);
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (!displayNamedFor(driver)) {
            continue;
        }
        trimStartup(driver);
        setDriverHints(driver);
        if (startDriver(driver.c_str(), whyNot)) {
            return true;
        }
        undoStartupTrims();
    }
    if (whyNot.empty()) {
        whyNot = "SDL has no video driver for the display named here";
    }
    return false;
}

bool driverShowsPictures() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        return false;
    }
    for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, invisible) == 0) {
            return false;
        }
    }
    return true;
}

bool runningDriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, name) == 0;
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
