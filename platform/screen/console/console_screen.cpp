// The console screen: message boxes on standard error and a steady millisecond clock.
#include "screen/console/console_screen.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace standin {

void ConsoleScreen::messageBox(const std::string& caption, const std::string& text,
                               unsigned /*type*/) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void ConsoleScreen::waitEvent() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::uint32_t ConsoleScreen::ticks() {
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

} // namespace standin
