// Child processes for the tests that drive real programs.
#include "support/processes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// The test's environment with `changes` made: "NAME=value" sets, "NAME" alone removes.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** variable = environ; *variable; ++variable) {
        result.emplace_back(*variable);
    }
    // Changes apply in order, so a later change to a name replaces an earlier one.
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The "=" is part of the match: a change to "PATH" removes "PATH=/bin" but leaves
        // "PATH_X=1" alone. A variable being set is removed too, so its name is not listed twice.
        std::erase_if(result, [&](const std::string& entry) {
            return entry.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (change.find('=') != std::string::npos) {
            result.push_back(change);
        }
    }
    return result;
}

// The null-ended array that execvpe takes. It points into `strings`, which must outlive it and
// stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Signals the child's process group (its own programs too), or the child alone while it has
// not made its group yet.
void Signal(pid_t pid, int signal) {
    if (kill(-pid, signal) != 0) {
        kill(pid, signal);
    }
}

// The shell's convention: an exit with 3 gives 3, an end by SIGKILL (9) gives 137.
int CodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

pid_t StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& outputFile,
                   int inheritedFd) {
    // Everything the child needs is made before the fork: after it, the child only calls what is
    // safe there.
    std::vector<std::string> argumentStrings = {program};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Pointers(argumentStrings);
    std::vector<std::string> environmentStrings = ChangedEnvironment(environment);
    std::vector<char*> envp = Pointers(environmentStrings);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent leaves here, also when the fork failed and `pid` is -1.
    if (pid != 0) {
        return pid;
    }
    // A group of its own keeps signals meant for the test away from the child; should the test
    // die before it can stop the child, the child is killed as well.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal only covers a parent that dies after the prctl call. If it died before
    // that, the child already has another parent and ends itself here.
    if (getppid() != parent) {
        _exit(127);
    }
    const int input = open("/dev/null", O_RDONLY);
    // Appending keeps the earlier output when a program is started again with the same file, as a
    // restarted window manager is.
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // Clearing the flags drops close-on-exec, which would close the descriptor at execvpe. Only
    // the child's copy changes.
    if (inheritedFd >= 0) {
        fcntl(inheritedFd, F_SETFD, 0);
    }
    execvpe(program.c_str(), argv.data(), envp.data());
    // Reached only when execvpe fails; 127 is the shell's code for a command not found. _exit
    // skips the exit handlers and the buffered output that the child copied from the test.
    _exit(127);
}

std::string ProgramResult::Describe() const {
    std::string text = status.exited ? "exit code " + std::to_string(status.code)
                                     : std::string("it did not end in time");
    return text + (output.empty() ? ", and it wrote nothing" : ", and it wrote:\n" + output);
}

ProgramResult RunToCompletion(const std::string& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeout) {
    ProgramResult result;
    std::string outputFile =
        (std::filesystem::temp_directory_path() / "program-output-XXXXXX").string();
    // mkstemp creates the file and writes its name into `outputFile`; the child opens it again by
    // that name.
    const int fd = mkstemp(outputFile.data());
    if (fd < 0) {
        result.output = "no file for its output in " +
                        std::filesystem::temp_directory_path().string() + ": " +
                        std::strerror(errno);
        return result;
    }
    close(fd);
    const pid_t pid = StartProcess(program, arguments, {}, outputFile);
    result.status = WaitForExit(pid, timeout);
    // `status.exited` stays false after the stop, which is how the caller sees a time-out. The
    // output is read afterwards, so it includes what the program wrote while ending.
    if (!result.status.exited) {
        StopProcess(pid);
    }
    result.output = ReadFile(outputFile);
    std::filesystem::remove(outputFile);
    return result;
}

std::optional<int> ExitCodeIfEnded(pid_t pid) {
    int status = 0;
    // A pid of -1 would make waitpid reap any child, hence the first test. waitpid returns 0 while
    // the child runs and -1 when there is no such child; both give none.
    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) {
        return std::nullopt;
    }
    return CodeOf(status);
}

ExitStatus WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Looked at before the deadline, so even a zero timeout checks once.
        if (const std::optional<int> code = ExitCodeIfEnded(pid)) {
            return {true, *code};
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return {};
        }
        std::this_thread::sleep_for(5ms);
    }
}

void StopProcess(pid_t pid) {
    // -1 stands for a failed fork or a process already stopped; 0 would make Signal address the
    // test's own group.
    if (pid <= 0) {
        return;
    }
    Signal(pid, SIGTERM);
    // A program that ends within two seconds is reaped by WaitForExit; after SIGKILL the blocking
    // waitpid does it.
    if (!WaitForExit(pid, 2s).exited) {
        Signal(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
        // opens them again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

pid_t ChildNamed(pid_t parent, const std::string& name) {
    // This list holds the children started by the parent's main thread.
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    for (pid_t child = 0; children >> child;) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string command;
        // Linux cuts comm to 15 characters, so a longer `name` never matches.
        if (std::getline(comm, command) && command == name) {
            return child;
        }
    }
    return -1;
}

std::string ShellOutput(const std::string& commandLine) {
    std::string output;
    if (std::FILE* pipe = popen(commandLine.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, got);
        }
        pclose(pipe);
    }
    return output;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string FreshRunDirectory(const std::string& testsDirectory) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test, such as in a global set-up, there is no test info and the folder is
    // "session".
    const std::string name =
        test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
    const std::string directory = testsDirectory + "/runs/" + name;
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    return directory;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace demo_test
