// A private X screen for one test, with the cross build's programs running on it under Wine in
// the tests' shared prefix. Everything it starts is stopped when it goes away, also when the
// test fails: Wine's processes with `wineserver -k`, the X server and the window manager by
// their process ids.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace demo_test {

// Polls `condition` every 20 ms until it holds or `timeout` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

std::string ReadFile(const std::string& path);

// A window's area on the screen, as X reports it.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

class WineSession {
  public:
    // Starts an X server with one screen of `width` x `height` on a free display number, and
    // openbox on it when `windowManager`. ok() tells whether it all came up.
    WineSession(int width, int height, bool windowManager);
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    bool ok() const { return ok_; }
    const std::string& failure() const { return failure_; }
    // The test's own folder, for the programs' output and pictures.
    const std::string& directory() const { return directory_; }

    // Starts `program` (a path inside the cross build) under Wine with Wine's debug channels set
    // to `wineDebug`; its standard output and error go to `logName` in directory().
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& logName, const std::string& wineDebug = "-all");
    // The exit code of a started program once it has ended; none while it runs.
    std::optional<int> ExitCode(pid_t pid);
    // Waits up to `timeout` for a started program to end and gives its exit code; on time-out
    // it is stopped and there is none.
    std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
    // Start and WaitForExit in one.
    std::optional<int> Run(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& logName, std::chrono::milliseconds timeout);

    // Runs an X tool on this screen and returns its standard output.
    std::string Tool(const std::string& commandLine) const;
    // The visible top-level X windows whose title is exactly `title`.
    std::vector<std::string> WindowsTitled(const std::string& title) const;
    std::optional<Geometry> WindowGeometry(const std::string& window) const;

  private:
    bool StartServer(int width, int height);
    bool StartWindowManager();

    bool ok_ = false;
    std::string failure_;
    std::string directory_;
    std::string display_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::vector<pid_t> programs_;    // started and not yet seen to end
    std::map<pid_t, int> exitCodes_; // of those that have ended
};

} // namespace demo_test
