// The current screen: set once by the start-up code or a test, used by the whole stand-in.
#include "screen/screen.h"

#include <cstdio>
#include <cstdlib>

namespace standin {

namespace {

Screen* current = nullptr;

} // namespace

Screen& screen() {
    if (!current) {
        std::fputs("standin: no screen is set; call standin::setScreen before the program runs\n",
                   stderr);
        std::abort();
    }
    return *current;
}

void setScreen(Screen* screen) {
    current = screen;
}

} // namespace standin
