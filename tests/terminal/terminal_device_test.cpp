// The terminal device on a pseudo-terminal of its own, in a child process: a terminal that
// cannot be taken (too few descriptors left) is left exactly as it was, its signal dispositions,
// its modes and the input typed ahead; one that can is given back as it was.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "terminal_device.h"

namespace {

using standin::terminal::TerminalDevice;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV, SIGBUS,
                            SIGFPE, SIGILL,  SIGABRT, SIGTRAP,  SIGSYS,  SIGQUIT, SIGPIPE};
constexpr char kTypedAhead[] = "typed";

void OnInterrupt(int) {}

struct Dispositions {
    void* handlers[std::size(kSignals)];
    bool operator==(const Dispositions&) const = default;
};

Dispositions ReadDispositions() {
    Dispositions d{};
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        sigaction(kSignals[i], nullptr, &action);
        d.handlers[i] = reinterpret_cast<void*>(action.sa_handler);
    }
    return d;
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// In the child, on the pseudo-terminal: opens (and closes) the device with `spare` descriptors
// left; what went wrong, or nothing.
std::string OpenWithSpareDescriptors(int spare, bool shouldOpen, const char* reason) {
    signal(SIGINT, OnInterrupt);
    signal(SIGHUP, SIG_IGN);
    const Dispositions before = ReadDispositions();
    termios modes{};
    tcgetattr(STDIN_FILENO, &modes);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(4 + spare); // standard input, output, error and the report
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return "cannot limit the descriptors";
    }
    std::string whyNot;
    std::unique_ptr<TerminalDevice> device = TerminalDevice::open(whyNot);
    if (bool(device) != shouldOpen) {
        return device ? "it opened" : "it did not open: " + whyNot;
    }
    if (!device && whyNot.find(reason) == std::string::npos) {
        return "the reason given is \"" + whyNot + "\"";
    }
    if (device) {
        device->take();
        if (!device->held()) {
            return "it was not taken";
        }
    }
    device.reset();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    if (!(ReadDispositions() == before)) {
        return "the signal dispositions changed";
    }
    if (!SameModes(modes, after)) {
        return "the terminal's modes changed";
    }
    if (!shouldOpen) {
        char typed[16] = {};
        const ssize_t got = read(STDIN_FILENO, typed, sizeof typed - 1);
        if (got != ssize_t(sizeof kTypedAhead - 1) || std::strcmp(typed, kTypedAhead) != 0) {
            return "the input typed ahead was lost";
        }
    }
    return "";
}

struct SpareCase {
    const char* name;
    int spare;
    bool opens;
    const char* reason;
};

TEST(TerminalDevice, IsLeftAsItWasWhenItCannotBeTakenAndGivenBackWhenItWas) {
    const SpareCase cases[] = {
        {"no descriptor for the output", 0, false, "cannot open the terminal for output"},
        {"none for the wake-up pipe", 1, false, "cannot make a wake-up pipe"},
        {"enough", 16, true, ""},
    };
    for (const SpareCase& c : cases) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
        termios modes{};
        tcgetattr(slave, &modes);
        modes.c_lflag &= ~tcflag_t(ECHO | ICANON); // the typed-ahead input stays, readable as it is
        modes.c_cc[VMIN] = 0;
        modes.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &modes);
        ASSERT_EQ(write(master, kTypedAhead, sizeof kTypedAhead - 1),
                  ssize_t(sizeof kTypedAhead - 1));
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(report[1], 3);
            closefrom(4);
            setenv("TERM", "xterm", 1);
            const std::string failure = OpenWithSpareDescriptors(c.spare, c.opens, c.reason);
            [[maybe_unused]] ssize_t ignored = write(3, failure.data(), failure.size());
            _exit(failure.empty() ? 0 : 1);
        }
        close(report[1]);
        close(slave);
        std::string failure;
        char buffer[256];
        ssize_t got;
        while ((got = read(report[0], buffer, sizeof buffer)) > 0) {
            failure.append(buffer, std::size_t(got));
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(report[0]);
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.name << ": " << (failure.empty() ? "the child ended abnormally" : failure);
    }
}

} // namespace
