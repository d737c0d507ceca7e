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
// Gives the process back the error handlers and the handling of SIGPIPE that catchErrors
// replaced. Each catchErrors needs one; the first catchErrors and the last of these count.
void releaseErrors();

// The X errors of the requests made on `display` while it lives. A check made inside another
// on the same display takes the errors of the requests made while it lives; the outer one sees
// those made before and after it.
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
    friend int recordError(Display* display, XErrorEvent* event);

    Display* display_;
    int error_ = Success; // the first error recorded for this check
};

} // namespace standin::sdl::x11
