// runIsolated: the program runs in a forked child, which hands its record back through a pipe
// and leaves with _exit, so that neither its state nor its exit reaches the caller's process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "headless_screen.h"
#include "record_codec.h"
#include "testing.h"

namespace standin::testing {

namespace {

constexpr int exitProgramThrew = 92;

// The write end of the child's pipe. It is a global because stopChild gets only an exit code and a
// reason, so it has no other way to find the descriptor. The parent's copy stays -1, since
// runChild sets it after the fork.
int childPipe = -1;

void writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the parent has gone; nobody is left to tell
        }
        written += std::size_t(n);
    }
}

// Reads until end of file, which comes only once every copy of the pipe's write end is closed;
// that is why runIsolated closes its own copy first. A read error ends the loop too, with whatever
// has arrived, and decodeRecord then turns down a record that is cut short.
std::string readAll(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buffer, std::size_t(n));
    }
}

// The record has to be gathered in the child, whose memory holds the windows, devices and
// pictures. _exit runs no atexit handlers or static destructors, which the child inherited from
// the parent, but it flushes no stdio buffers either, hence the fflush before it.
[[noreturn]] void handBackAndExit(int exitCode, const std::string& failure) {
    writeAll(childPipe, headless::encodeRecord(failure, record()));
    close(childPipe);
    std::fflush(nullptr);
    _exit(exitCode);
}

void stopChild(int exitCode, const std::string& reason) {
    handBackAndExit(exitCode, reason);
}

[[noreturn]] void runChild(const std::function<int()>& program, int fd) {
    childPipe = fd;
    headless::setStopHandler(stopChild);
    int exitCode = 0;
    std::string failure;
    // An exception that got past here would unwind through runIsolated into its caller, and a
    // second copy of that caller would go on running in the child.
    try {
        exitCode = program();
    } catch (const std::exception& error) {
        failure = std::string("the program threw: ") + error.what();
        exitCode = exitProgramThrew;
    } catch (...) {
        failure = "the program threw something that is not a std::exception";
        exitCode = exitProgramThrew;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "isolated run: %s\n", failure.c_str());
    }
    handBackAndExit(exitCode, failure);
}

// A decoded record brings its own failure text, which stays as it is; otherwise the wait status
// supplies one. If the program calls exit(3), no record arrives, exitCode is 3 and the failure
// says that the child ended before handing it back.
void describeEnd(IsolatedRun& run, int status, bool haveRecord) {
    run.exited = WIFEXITED(status);
    if (run.exited) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    if (haveRecord) {
        return;
    }
    if (run.exited) {
        run.failure = "the child ended with exit code " + std::to_string(run.exitCode) +
                      " before handing back its record";
    } else {
        run.failure = "the child crashed: signal " + std::to_string(run.signal) + " (" +
                      strsignal(run.signal) + ")";
    }
}

} // namespace

IsolatedRun runIsolated(const std::function<int()>& program) {
    IsolatedRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        run.failure = std::string("no pipe for the child: ") + std::strerror(errno);
        return run;
    }
    std::fflush(nullptr); // or the child would print the parent's buffered output again
    pid_t child = fork();
    if (child < 0) {
        run.failure = std::string("no child process: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (child == 0) {
        close(fds[0]);
        // Does not return, so everything below runs in the parent alone.
        runChild(program, fds[1]);
    }
    close(fds[1]);
    // Reading comes before waitpid: a record larger than the pipe's buffer blocks the child in
    // write until somebody reads, so waiting first would leave both processes stuck.
    std::string bytes = readAll(fds[0]);
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    bool haveRecord = headless::decodeRecord(bytes, run.failure, run.record);
    if (!haveRecord) {
        // A failed decode may have filled some of the fields already, so they are reset rather
        // than passed on half read.
        run.record = Record{};
        run.failure.clear();
    }
    describeEnd(run, status, haveRecord);
    return run;
}

} // namespace standin::testing
