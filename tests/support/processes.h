// Child processes for the tests that drive real programs: started with their own environment and
// output file, waited for with a time limit, and stopped by process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace demo_test {

struct ExitStatus {
    bool exited = false; // ended by itself within the time allowed
    int code = -1;       // 128 + the signal's number when a signal ended it
};

// Runs `program` with `arguments` and the environment changes `environment` ("NAME=value" sets,
// "NAME" alone removes); standard input is empty and standard output and error are appended to
// `outputFile`. The child has a process group of its own and dies with the test. `inheritedFd`,
// when given, stays open in the child. Returns the process id.
pid_t StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& outputFile,
                   int inheritedFd = -1);
struct ProgramResult {
    ExitStatus status;
    std::string output; // standard output and error together
    // "exit code N", or that it did not end, and what it said, for a failure message.
    std::string Describe() const;
};
// Runs `program` with `arguments` to its end, as StartProcess does, and returns how it ended
// and what it wrote; one that is still running after `timeout` is stopped.
ProgramResult RunToCompletion(const std::string& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeout);

// The exit code of `pid` once it has ended, which reaps it; none while it runs.
std::optional<int> ExitCodeIfEnded(pid_t pid);
// Waits up to `timeout` for `pid` to end; on time-out it is left running.
ExitStatus WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
// Ends `pid` (SIGTERM, then SIGKILL) and reaps it.
void StopProcess(pid_t pid);

// `text` as one word of a shell command line: in single quotes.
std::string Quote(const std::string& text);

// The process id of the child of `parent` whose command is `name`; -1 when it has none.
pid_t ChildNamed(pid_t parent, const std::string& name);

// The standard output of the shell command line `commandLine` once it has ended; empty when no
// shell could be started.
std::string ShellOutput(const std::string& commandLine);

std::string ReadFile(const std::string& path);

// The current test's own folder, `testsDirectory`/runs/SUITE.TEST, emptied: the last run's files
// stay there for a look.
std::string FreshRunDirectory(const std::string& testsDirectory);

// Polls `condition` every 20 ms until it holds or `timeout` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

} // namespace demo_test
