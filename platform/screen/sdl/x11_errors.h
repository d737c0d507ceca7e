// X errors on every connection of the process, caught where they happen and never the end of the
// program: Xlib has one error handler per process, and SDL's (like Xlib's own) ends the program
// on any error, also one of a request that a window manager starting meanwhile makes fail.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace standin::sdl::x11 {

// From now on, X errors are recorded for the ErrorCheck of their connection, if it has one, and
// otherwise let pass: the request failed, and the screen goes on with what it has. A connection
// that breaks ends the program with a line naming the display and exit code 1 (never SIGPIPE).
void catchErrors();

// The X errors of the requests made on `display` while it lives.
class ErrorCheck {
  public:
    explicit ErrorCheck(Display* display);
    ~ErrorCheck();
    ErrorCheck(const ErrorCheck&) = delete;
    ErrorCheck& operator=(const ErrorCheck&) = delete;

    // Waits until the server has answered the requests so far, and gives the first error's
    // description, or empty when they succeeded.
    std::string failure();

  private:
    Display* display_;
};

} // namespace standin::sdl::x11
