// The screens this build has. A screen's folder builds only where its libraries were found,
// and CMake says which ones did.
#include "screen_table.h"

#include "screen/console.h"
#ifdef STANDIN_SCREEN_SDL
#include "screen/sdl.h"
#endif
#ifdef STANDIN_SCREEN_TERMINAL
#include "screen/terminal.h"
#endif
#ifdef STANDIN_SCREEN_WEB
#include "screen/web.h"
#endif

namespace standin {
namespace {

#ifdef STANDIN_SCREEN_SDL
std::unique_ptr<Screen> openSdl(std::string& whyNot) {
    return sdl::open(whyNot);
}
#endif

const ScreenChoice screens[] = {
#ifdef STANDIN_SCREEN_WEB
    {"web", "the browser page as the desktop (a WebAssembly build)", web::mayRunHere, web::open},
#endif
#ifdef STANDIN_SCREEN_SDL
    {"sdl", "a window on the desktop (X11 or Wayland, through SDL2)", sdl::mayRunHere, openSdl},
#endif
#ifdef STANDIN_SCREEN_TERMINAL
    {"terminal", "the terminal as the desktop, two pixels a cell or its own where it shows images",
     terminal::mayRunHere, terminal::open},
#endif
    {"console", "no display: message boxes go to standard error", console::mayRunHere,
     console::open},
};

} // namespace

std::span<const ScreenChoice> builtScreens() {
    return screens;
}

} // namespace standin
