// The X screen's size as the X server has it now. SDL 2.26 keeps the size it found when it
// started, so without this a change of resolution would go unseen.
#include "screen/sdl/x11_screen_size.h"

#include <SDL_syswm.h>

namespace standin::sdl {
namespace {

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

bool currentX11ScreenSize(SDL_Window* window, int& width, int& height) {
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

} // namespace standin::sdl
