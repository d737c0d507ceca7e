// A desktop known only through SDL: SDL decides whether there is a display, and the screen's
// size is SDL's.
#include "screen/sdl/desktop.h"

namespace standin::sdl {

bool displayMayExist() {
    return true;
}

void trimStartup() {}

bool currentScreenSize(SDL_Window*, int&, int&) {
    return false;
}

bool gpuRenderDeviceExists() {
    return false;
}

} // namespace standin::sdl
