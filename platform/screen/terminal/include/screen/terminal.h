// The terminal screen: the text terminal on standard input and output as the desktop.
#pragma once

#include <memory>
#include <string>

#include "screen/screen.h"

namespace standin::terminal {

// Whether standard input and output are terminals; `whyNot` says why not.
bool mayRunHere(std::string& whyNot);
// Takes over the terminal; null, with the reason in `whyNot`, when there is none or it cannot be
// taken.
std::unique_ptr<Screen> open(std::string& whyNot);

} // namespace standin::terminal
