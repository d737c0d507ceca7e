// The native handles beneath an SDL window, as SDL's x11 or wayland driver has them.
#include "native_handles.h"

namespace standin::sdl {

std::optional<SDL_SysWMinfo> nativeHandles(SDL_Window* window, SDL_SYSWM_TYPE subsystem) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != subsystem) {
        return std::nullopt;
    }
    return info;
}

} // namespace standin::sdl
