// A private Wayland desktop for one test: sway's headless back end with an output (or two), run as
// an unprivileged user when the test runs as root (sway refuses root), with its runtime folder in a
// temporary folder of its own. It keeps one virtual keyboard alive for its whole life, which has
// typed once before any client starts (SDL 2.26 can crash on a keyboard that has no keymap yet).
// The windows are read from sway's tree (swaymsg, jq), the screen with grim, keys come from wtype.
// Everything it starts is stopped by process id when it goes away, also when the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/processes.h"
#include "support/x_session.h"

namespace demo_test {

// One toplevel window as sway has it.
struct WaylandView {
    std::string title;
    Geometry client; // the surface's area on the output, inside any border and title bar
    bool fullScreen = false;
    bool focused = false;
};

class WaylandSession {
  public:
    // Starts sway with one output of `width` x `height` real pixels at `scale` (its windows
    // are measured in pixels of 1/`scale` of the output's size), the focused one, and with
    // `secondOutput` another of 1024x768 at scale 1 to its right; its logs, and the
    // tests' screenshots, go to `directory`, which must exist. ok() tells whether it came up.
    WaylandSession(const std::string& directory, int width, int height, double scale = 1,
                   bool secondOutput = false);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool ok() const { return ok_; }
    const std::string& failure() const { return failure_; }
    const std::string& directory() const { return directory_; }
    const std::string& socket() const { return socket_; }
    pid_t CompositorProcess() const { return compositor_; }

    // Starts `program` as a client of this compositor only (no X display, no session bus); its
    // standard output and error go to `logName` in directory().
    pid_t StartClient(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& logName);
    // Waits up to `timeout` for a started program to end and gives its exit code; on time-out
    // it is stopped and there is none.
    std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
    bool Running(pid_t pid);

    // The window of process `pid`, if it has one on the output.
    std::optional<WaylandView> ViewOf(pid_t pid) const;
    // sway's whole tree, for failure messages.
    std::string Tree() const;
    // Runs a sway command (swaymsg); true when sway carried it out.
    bool Command(const std::string& command) const;
    // Types with wtype, for example {"-M", "alt", "-k", "Return", "-m", "alt"}.
    bool Type(const std::vector<std::string>& keys) const;
    // An output (the first unless told) as the user sees it, also kept as `name`.png in
    // directory().
    bool Screenshot(PngImage& image, const std::string& name = "screen",
                    const std::string& output = "HEADLESS-1") const;

  private:
    bool Start(int width, int height, double scale, bool secondOutput);
    std::string Run(const std::string& commandLine) const;
    std::vector<std::string> ClientEnvironment() const;

    bool ok_ = false;
    std::string failure_;
    std::string directory_;
    std::string runtime_; // the compositor's XDG_RUNTIME_DIR
    std::string socket_;  // WAYLAND_DISPLAY
    std::string ipcSocket_;
    pid_t compositor_ = -1;
    pid_t keyboard_ = -1;
    std::vector<pid_t> programs_;
};

} // namespace demo_test
