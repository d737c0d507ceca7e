// The console screen: no display and no terminal. It shows nothing and reports no input, so
// Direct3D finds no adapter and the program's message boxes go to standard error.
#pragma once

#include <memory>
#include <string>

#include "screen/screen.h"

namespace standin::console {

// It can always run.
bool mayRunHere(std::string& whyNot);
std::unique_ptr<Screen> open(std::string& whyNot);

} // namespace standin::console
