// X errors on every connection of the process, caught where they happen and never the end of the
// program.
#include "x11_errors.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace standin::sdl::x11 {
namespace {

// The checks that live, innermost last.
std::vector<ErrorCheck*>& checks() {
    static std::vector<ErrorCheck*> live;
    return live;
}

// What catchErrors replaced, while it is in force.
struct Replaced {
    int catches = 0;
    XErrorHandler error = nullptr;
    XIOErrorHandler connection = nullptr;
    void (*brokenPipe)(int) = SIG_DFL;
};
Replaced& replaced() {
    static Replaced handlers;
    return handlers;
}

int connectionBroken(Display* display) {
    std::fprintf(stderr, "The connection to the X display %s broke: the X server has gone away.\n",
                 DisplayString(display));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int recordError(Display* display, XErrorEvent* event) {
    const auto& live = checks();
    const auto innermost = std::find_if(live.rbegin(), live.rend(), [display](ErrorCheck* check) {
        return check->display_ == display;
    });
    if (innermost != live.rend() && (*innermost)->error_ == Success) {
        (*innermost)->error_ = event->error_code;
    }
    return 0;
}

void catchErrors() {
    Replaced& handlers = replaced();
    if (handlers.catches++ > 0) {
        return;
    }
    handlers.error = XSetErrorHandler(recordError);
    handlers.connection = XSetIOErrorHandler(connectionBroken);
    // A write to the socket of a server that has gone would end the program by SIGPIPE before
    // Xlib sees the broken connection and says so.
    handlers.brokenPipe = std::signal(SIGPIPE, SIG_IGN);
}

void releaseErrors() {
    Replaced& handlers = replaced();
    if (handlers.catches == 0 || --handlers.catches > 0) {
        return;
    }
    XSetErrorHandler(handlers.error);
    XSetIOErrorHandler(handlers.connection);
    std::signal(SIGPIPE, handlers.brokenPipe);
}

ErrorCheck::ErrorCheck(Display* display) : display_(display) {
    XSync(display_, False); // earlier requests' errors are not this check's
    checks().push_back(this);
}

ErrorCheck::~ErrorCheck() {
    XSync(display_, False);
    std::erase(checks(), this);
}

std::string ErrorCheck::failure() {
    XSync(display_, False);
    if (error_ == Success) {
        return {};
    }
    char text[128] = {};
    XGetErrorText(display_, error_, text, sizeof text);
    return text;
}

} // namespace standin::sdl::x11
