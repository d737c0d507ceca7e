// The console screen: message boxes on standard error, and no input ever.
#include "console_screen.h"
#include "screen/console.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace standin {

void ConsoleScreen::messageBox(const std::string& caption, const std::string& text,
                               unsigned /*type*/) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void ConsoleScreen::waitEvent() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

namespace console {

bool mayRunHere(std::string&) {
    return true;
}

std::unique_ptr<Screen> open(std::string&) {
    return std::make_unique<ConsoleScreen>();
}

} // namespace console

} // namespace standin
