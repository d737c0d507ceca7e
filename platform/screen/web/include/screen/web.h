// The web screen: the browser page as the desktop, in an Emscripten build.
#pragma once

#include <memory>
#include <string>

#include "screen/screen.h"

namespace standin::web {

// The page is always there; a canvas that cannot be drawn on shows in Screen::hasDisplay.
bool mayRunHere(std::string& whyNot);
std::unique_ptr<Screen> open(std::string& whyNot);

} // namespace standin::web
