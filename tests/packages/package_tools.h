// What the package tests share: command-line tools run with their output captured.
#pragma once

#include <string>

namespace demo_test {

struct CommandResult {
    int code = -1;      // the exit code; -1 when the command could not be run
    std::string output; // standard output and error together
};

// Runs `commandLine` through the shell.
CommandResult RunCommand(const std::string& commandLine);

} // namespace demo_test
