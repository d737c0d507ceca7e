// A private X desktop for one test with the demo running on it: an X session (see
// support/x_session.h) in a temporary folder, which goes with it unless DEMO_DESKTOP_KEEP is set.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/x_session.h"

namespace demo_test {

class DesktopSession : public XSession {
  public:
    // Starts an X server with one screen of `width` x `height` on a free display number, and
    // openbox on it when `windowManager`. ok() tells whether it all came up.
    DesktopSession(int width, int height, bool windowManager);
    // An X server and window manager as `options` say.
    explicit DesktopSession(const XSessionOptions& options);
    ~DesktopSession();

    // Starts the demo on this display, with the environment changes `environment` besides.
    void StartDemo(const std::vector<std::string>& environment = {});
    pid_t demo() const { return demo_; }
    std::string DemoOutput() const;
    // Waits up to `timeout` for the demo to end; on time-out it is stopped.
    ExitStatus WaitForDemoExit(std::chrono::milliseconds timeout);
    // The demo's visible top-level X windows.
    std::vector<std::string> DemoWindows() const;

  private:
    pid_t demo_ = -1;
};

} // namespace demo_test
