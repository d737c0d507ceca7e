// X errors on every connection of the process, caught where they happen and never the end of the
// program.
#include "x11_errors.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace standin::sdl::x11 {
namespace {

// The first error of each connection that an ErrorCheck watches; Success while there is none.
std::map<Display*, int>& watched() {
    static std::map<Display*, int> errors;
    return errors;
}

int recordError(Display* display, XErrorEvent* event) {
    const auto found = watched().find(display);
    if (found != watched().end() && found->second == Success) {
        found->second = event->error_code;
    }
    return 0;
}

int connectionBroken(Display* display) {
    std::fprintf(stderr, "The connection to the X display %s broke: the X server has gone away.\n",
                 DisplayString(display));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void catchErrors() {
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(connectionBroken);
    // A write to the socket of a server that has gone would end the program by SIGPIPE before
    // Xlib sees the broken connection and says so.
    std::signal(SIGPIPE, SIG_IGN);
}

ErrorCheck::ErrorCheck(Display* display) : display_(display) {
    XSync(display_, False);
    watched()[display_] = Success;
}

ErrorCheck::~ErrorCheck() {
    XSync(display_, False);
    watched().erase(display_);
}

std::string ErrorCheck::failure() {
    XSync(display_, False);
    const int error = watched()[display_];
    if (error == Success) {
        return {};
    }
    char text[128] = {};
    XGetErrorText(display_, error, text, sizeof text);
    return text;
}

} // namespace standin::sdl::x11
