// A private X desktop for one test: an Xvfb server, optionally the openbox window manager, the
// demo running on it, and the command-line tools that drive and examine it. Everything it
// starts is stopped when it goes away, also when the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/png_file.h"

namespace demo_test {

// A window's client area on the screen, as X reports it.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};
std::string Describe(const Geometry& geometry);

struct ExitStatus {
    bool exited = false; // ended by itself within the time allowed
    int code = -1;
    std::chrono::milliseconds after{0}; // from the request to the end
};

// Runs `program` with `arguments` and the environment changes `environment` ("NAME=value" sets,
// "NAME" alone removes); standard output and error go to `outputFile`. Returns the process id.
pid_t StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& outputFile);
// Waits up to `timeout` for `pid` to end; on time-out it is left running.
ExitStatus WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
// Ends `pid` (SIGTERM, then SIGKILL) and reaps it.
void StopProcess(pid_t pid);

std::string ReadFile(const std::string& path);

// Polls `condition` every 20 ms until it holds or `timeout` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

class DesktopSession {
  public:
    // Starts an X server with one screen of `width` x `height` on a free display number, and
    // openbox on it when `windowManager`. ok() tells whether it all came up.
    DesktopSession(int width, int height, bool windowManager);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool ok() const { return ok_; }
    const std::string& failure() const { return failure_; }
    const std::string& display() const { return display_; }
    const std::string& directory() const { return directory_; }

    // Starts the demo on this display.
    void StartDemo();
    pid_t demo() const { return demo_; }
    std::string DemoOutput() const;
    ExitStatus WaitForDemoExit(std::chrono::milliseconds timeout);

    // Starts another program on this display; it is stopped with the session.
    void StartOther(const std::string& program, const std::vector<std::string>& arguments);
    // Runs a tool on this display and returns its standard output.
    std::string Run(const std::string& commandLine) const;
    // The demo's visible top-level X windows.
    std::vector<std::string> DemoWindows() const;
    std::string WindowTitle(const std::string& window) const;
    std::optional<Geometry> ClientGeometry(const std::string& window) const;
    // The window manager's frame around the window: left, right, top, bottom (all 0: none).
    std::vector<int> FrameExtents(const std::string& window) const;
    // Changes the screen's resolution (at most the size the server started with).
    bool ChangeResolution(int width, int height) const;
    // True when the pointer's current cursor shows no pixel at all.
    bool CursorHidden() const;
    // The whole screen as the user sees it; false when the capture failed.
    bool Screenshot(PngImage& image, const std::string& name = "screen") const;

  private:
    bool StartServer(int width, int height);
    bool StartWindowManager();

    bool ok_ = false;
    std::string failure_;
    std::string directory_;
    std::string display_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    pid_t demo_ = -1;
    std::vector<pid_t> others_;
};

} // namespace demo_test
