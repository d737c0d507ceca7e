// The terminal device on a pseudo-terminal of its own, in a child process: a terminal that
// cannot be taken (too few descriptors left) is left exactly as it was, its signal dispositions,
// its modes and the input typed ahead; one that can is given back as it was. A crash gives the
// terminal back first and then reaches the handler there was before with the signal's own
// information (a fault's own address), or ends the process as the signal would have.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "support/terminal_modes.h"
#include "terminal_device.h"

namespace {

using standin::terminal::TerminalDevice;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV, SIGBUS,
                            SIGFPE, SIGILL,  SIGABRT, SIGTRAP,  SIGSYS,  SIGQUIT, SIGPIPE};
constexpr char kTypedAhead[] = "typed";

// Does nothing; it only has an address that differs from SIG_DFL and SIG_IGN.
void OnInterrupt(int) {}

struct Dispositions {
    void* handlers[std::size(kSignals)];
    bool operator==(const Dispositions&) const = default;
};

// With a null new action sigaction only reports the current one. Only the handler's address is
// kept, so a change in flags or mask would not show.
Dispositions ReadDispositions() {
    Dispositions d{};
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        sigaction(kSignals[i], nullptr, &action);
        d.handlers[i] = reinterpret_cast<void*>(action.sa_handler);
    }
    return d;
}

// A child process on the pseudo-terminal `slave` as an xterm, with descriptor 3 the write end of
// a report pipe where one is given, and no other descriptor open; as fork() in the parent.
pid_t ForkOnTerminal(int slave, int reportWrite = -1) {
    const pid_t child = fork();
    if (child == 0) {
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        if (reportWrite >= 0) {
            dup2(reportWrite, 3);
        }
        closefrom(reportWrite >= 0 ? 4 : 3);
        setenv("TERM", "xterm", 1);
    }
    return child;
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
        const pid_t child = ForkOnTerminal(slave, report[1]);
        ASSERT_GE(child, 0);
        if (child == 0) {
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

// What the handler there was before the device took the terminal saw of a crash: a report for
// the test, written to descriptor 3 from the handler itself.
termios gModesBefore{};
// Where the fault stores: no page is ever mapped there. Read at run time, so that the compiler
// sees no store to a constant address.
char* volatile gBadAddress = reinterpret_cast<char*>(0x10);

void RecordCrash(int signal, siginfo_t* info, void*) {
    termios now{};
    tcgetattr(STDIN_FILENO, &now);
    struct Report {
        int signal, code;
        void* address;
        pid_t sender;
        bool modesBack;
    } report{signal, info->si_code, info->si_addr, info->si_pid, SameModes(now, gModesBefore)};
    [[maybe_unused]] ssize_t ignored = write(3, &report, sizeof report);
    _exit(0);
}

struct CrashCase {
    const char* name;
    bool fault;    // a bad store of the program's own; otherwise SIGSEGV sent to it
    bool recorded; // the previous handler records it; otherwise the default action ends it
};

TEST(TerminalDevice, ACrashGivesTheTerminalBackAndReachesWhatHandledItBeforeAsItCame) {
    const CrashCase cases[] = {
        {"a fault, to a handler", true, true},
        {"a signal sent, to a handler", false, true},
        {"a fault, by default", true, false},
    };
    for (const CrashCase& c : cases) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
        termios before{};
        tcgetattr(slave, &before);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = ForkOnTerminal(slave, report[1]);
        ASSERT_GE(child, 0);
        if (child == 0) {
            tcgetattr(STDIN_FILENO, &gModesBefore);
            struct sigaction action {};
            sigemptyset(&action.sa_mask);
            if (c.recorded) {
                action.sa_sigaction = RecordCrash;
                action.sa_flags = SA_SIGINFO;
            } else {
                action.sa_handler = SIG_DFL;
            }
            sigaction(SIGSEGV, &action, nullptr);
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            std::string whyNot;
            std::unique_ptr<TerminalDevice> device = TerminalDevice::open(whyNot);
            if (!device) {
                _exit(2);
            }
            device->take();
            if (c.fault) {
                *static_cast<volatile char*>(gBadAddress) = 1;
            } else {
                kill(getpid(), SIGSEGV);
            }
            _exit(3); // the crash did not end it
        }
        close(report[1]);
        close(slave);
        struct {
            int signal, code;
            void* address;
            pid_t sender;
            bool modesBack;
        } seen{};
        const ssize_t got = read(report[0], &seen, sizeof seen);
        int status = 0;
        waitpid(child, &status, 0);
        // What the device wrote to the terminal (a few bytes, in the pseudo-terminal's buffer).
        std::string written;
        char buffer[4096];
        fcntl(master, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
            written.append(buffer, std::size_t(n));
        }
        termios after{};
        tcgetattr(master, &after);
        close(report[0]);
        close(master);
        if (c.recorded) {
            ASSERT_EQ(got, ssize_t(sizeof seen)) << c.name << ": the previous handler saw nothing";
            EXPECT_EQ(seen.signal, SIGSEGV) << c.name;
            EXPECT_TRUE(seen.modesBack) << c.name << ": the terminal's modes were not back first";
            if (c.fault) {
                EXPECT_EQ(seen.code, SEGV_MAPERR) << c.name;
                EXPECT_EQ(seen.address, static_cast<void*>(gBadAddress))
                    << c.name << ": not the fault's own address";
            } else {
                EXPECT_EQ(seen.code, SI_USER) << c.name;
                EXPECT_EQ(seen.sender, child) << c.name;
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV)
                << c.name << ": not ended by the signal";
            EXPECT_TRUE(SameModes(after, before)) << c.name << ": the terminal's modes";
        }
        EXPECT_NE(written.find("\x1b[?1049l"), std::string::npos)
            << c.name << ": the screen was not put back";
    }
}

TEST(TerminalDevice, ACloseSignalASecondAfterOneNotObeyedEndsTheProgramAtOnce) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
    termios before{};
    tcgetattr(slave, &before);
    const pid_t child = ForkOnTerminal(slave);
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string whyNot;
        std::unique_ptr<TerminalDevice> device = TerminalDevice::open(whyNot);
        if (!device) {
            _exit(2);
        }
        device->take();
        kill(getpid(), SIGTERM);
        kill(getpid(), SIGTERM); // at once: the first is on its way to the program
        if (!device->takeSignals().close) {
            _exit(4);
        }
        // The program is stuck and does not obey; a second later another comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        kill(getpid(), SIGTERM);
        _exit(3); // the second did not end it
    }
    close(slave);
    int status = 0;
    waitpid(child, &status, 0);
    termios after{};
    tcgetattr(master, &after);
    close(master);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "not ended by the signal: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_TRUE(SameModes(after, before)) << "the terminal's modes";
}

} // namespace
