// The screens this build has. A screen's folder builds only where its libraries were found,
// and CMake says which ones did.
#include "screen/screen_table.h"

#include "screen/console/console_screen.h"
#ifdef STANDIN_SCREEN_SDL
#include "screen/sdl/sdl_screen.h"
#endif
#ifdef STANDIN_SCREEN_TERMINAL
#include "screen/terminal/terminal_screen.h"
#endif
#ifdef STANDIN_SCREEN_WEB
#include "screen/web/web_screen.h"
#endif

namespace standin {
namespace {

template <class ScreenType> std::unique_ptr<Screen> openScreen(std::string& whyNot) {
    return ScreenType::open(whyNot);
}

const ScreenChoice screens[] = {
#ifdef STANDIN_SCREEN_WEB
    {"web", "the browser page as the desktop (a WebAssembly build)", WebScreen::mayRunHere,
     openScreen<WebScreen>},
#endif
#ifdef STANDIN_SCREEN_SDL
    {"sdl", "a window on the desktop (X11 or Wayland, through SDL2)", SdlScreen::mayRunHere,
     openScreen<SdlScreen>},
#endif
#ifdef STANDIN_SCREEN_TERMINAL
    {"terminal", "the terminal as the desktop, two pixels per character cell",
     TerminalScreen::mayRunHere, openScreen<TerminalScreen>},
#endif
    {"console", "no display: message boxes go to standard error", ConsoleScreen::mayRunHere,
     openScreen<ConsoleScreen>},
};

} // namespace

std::span<const ScreenChoice> builtScreens() {
    return screens;
}

} // namespace standin
