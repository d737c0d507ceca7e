// A private X screen for one test: an X server on a free display number (Xvfb, or Xorg with its
// dummy driver where the test wants several monitors on one X screen), optionally a window
// manager (openbox, xfwm4, i3 or fluxbox), the programs a test starts on it, and the command-line
// tools that drive and examine it. Everything it starts is stopped by process id when it goes
// away, also when the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/processes.h"

namespace demo_test {

// A window's client area on the screen (inside any frame), as X reports it.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};
std::string Describe(const Geometry& geometry);

enum class WindowManager { Absent, Openbox, Xfwm4, I3, Fluxbox };
// The window manager's program, for test names and messages.
std::string ProgramOf(WindowManager manager);

struct XSessionOptions {
    int width = 1024;
    int height = 768;
    WindowManager windowManager = WindowManager::Openbox;
    // False: the test starts the window manager itself (LaunchWindowManager).
    bool startWindowManager = true;
    // The monitors of the one X screen, the first one RandR's primary, as `xrandr --setmonitor`
    // makes them on Xorg's dummy driver; none: Xvfb, whose one output is the screen.
    std::vector<Geometry> monitors;
    // Xvfb's options besides.
    std::vector<std::string> serverOptions;
};

class XSession {
  public:
    // Starts an X server with one screen of `width` x `height` (and Xvfb's `serverOptions`
    // besides), and openbox on it when `windowManager`; their logs go to `directory`, which must
    // exist. ok() tells whether it all came up.
    XSession(const std::string& directory, int width, int height, bool windowManager,
             const std::vector<std::string>& serverOptions = {});
    // The same, as `options` say.
    XSession(const std::string& directory, const XSessionOptions& options);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return ok_; }
    const std::string& failure() const { return failure_; }
    const std::string& display() const { return display_; }
    // The test's own folder, for the programs' output and pictures.
    const std::string& directory() const { return directory_; }

    // The X server's and the window manager's processes, for tests that take them away.
    pid_t ServerProcess() const { return server_; }
    pid_t WindowManagerProcess() const { return windowManager_; }
    // Reaps a window manager that has gone and starts a new one; false when it does not come up.
    bool RestartWindowManager();
    // Starts the session's window manager and returns at once, before it manages windows.
    void LaunchWindowManager();
    // Waits until the window manager launched manages new windows; false, with the failure set,
    // when it does not within a few seconds.
    bool WaitForWindowManager();

    // Starts `program` on this display with the environment changes `environment` (as
    // StartProcess takes them); its standard output and error go to `logName` in directory().
    pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& logName,
                       const std::vector<std::string>& environment = {});
    // The exit code of a started program once it has ended; none while it runs.
    std::optional<int> ExitCode(pid_t pid);
    // Waits up to `timeout` for a started program to end and gives its exit code; on time-out
    // it is stopped and there is none.
    std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);

    // Runs an X tool on this display and returns its standard output.
    std::string Tool(const std::string& commandLine) const;
    // The visible X windows that `xdotool search --onlyvisible` finds with `criteria`.
    std::vector<std::string> VisibleWindows(const std::string& criteria) const;
    // The visible top-level X windows whose title is exactly `title`.
    std::vector<std::string> WindowsTitled(const std::string& title) const;
    std::string WindowTitle(const std::string& window) const;
    std::optional<Geometry> WindowGeometry(const std::string& window) const;
    // The window manager's frame around the window: left, right, top, bottom (all 0: none).
    std::vector<int> FrameExtents(const std::string& window) const;
    // Changes the screen's resolution (at most the size the server started with).
    bool ChangeResolution(int width, int height) const;
    // True when the pointer's current cursor shows no pixel at all.
    bool CursorHidden() const;
    // The whole screen as the user sees it; false when the capture failed.
    bool Screenshot(PngImage& image, const std::string& name = "screen") const;
    // Saves the whole screen as `name`.png in directory() and gives the file's path from the
    // test's working folder; empty when the capture failed.
    std::string SaveScreenshot(const std::string& name) const;
    // What the screen shows, for a failure's message: the window with the keyboard focus, the
    // window manager's active window, each visible titled window with its geometry, and the
    // screen saved by SaveScreenshot(name).
    std::string DescribeScreen(const std::string& name) const;

  protected:
    void Fail(const std::string& why);
    // Stops the programs still running, the window manager and the server; for a session that
    // has to clean up after them before it goes.
    void StopAll();

  private:
    bool StartServer(int width, int height, const std::vector<std::string>& options);
    // Xorg with the dummy driver, its screen `width` x `height` split into `monitors`.
    bool StartDummyServer(int width, int height, const std::vector<Geometry>& monitors);
    // Reads the display number that a server started with -displayfd writes into `pipe`.
    bool ReadDisplayNumber(int pipe, const std::string& log);
    bool StartWindowManager();

    bool ok_ = false;
    std::string failure_;
    std::string directory_;
    std::string display_;
    WindowManager managerKind_ = WindowManager::Openbox;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::vector<pid_t> programs_;    // started and not yet seen to end
    std::map<pid_t, int> exitCodes_; // of those that have ended
};

} // namespace demo_test
