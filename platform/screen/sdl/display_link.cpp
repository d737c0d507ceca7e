// The link to the display beneath SDL, for the drivers this build knows beyond SDL.
#include "display_link.h"

#ifdef STANDIN_SDL_X11
#include "x11_desktop.h"
#endif
#ifdef STANDIN_SDL_WAYLAND
#include "wayland_desktop.h"
#endif

namespace standin::sdl {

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
