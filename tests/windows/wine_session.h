// A private X screen for one test (see support/x_session.h) with the cross build's programs
// running on it under Wine in the tests' shared prefix. When it goes away, Wine's processes are
// ended with `wineserver -k` before the session stops the rest by process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/x_session.h"

namespace demo_test {

class WineSession : public XSession {
  public:
    // Starts an X server with one screen of `width` x `height` on a free display number, and
    // openbox on it when `windowManager`, in a fresh folder of this test's own. ok() tells
    // whether it all came up and the prefix is there.
    WineSession(int width, int height, bool windowManager);
    ~WineSession();

    // Starts `program` (a path inside the cross build, or an absolute one) under Wine with Wine's
    // debug channels set to `wineDebug`; its standard output and error go to `logName` in
    // directory().
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& logName, const std::string& wineDebug = "-all");
    // Start and WaitForExit in one.
    std::optional<int> Run(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& logName, std::chrono::milliseconds timeout);
};

} // namespace demo_test
