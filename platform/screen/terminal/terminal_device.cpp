// The terminal device: termios raw mode, xterm's alternate screen (1049), cursor (25), autowrap
// (7) and focus report (1004) modes, and the signal handlers that give the terminal back on
// every way out and while the program is stopped.
#include "screen/terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace standin::terminal {
namespace {

// The alternate screen, no cursor, no wrap at the last column, focus reports, and a clear screen
// in the default colours.
constexpr char enterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1004h\x1b[0m\x1b[2J";
// Cancels a control sequence that was cut off.
constexpr char cancelSequence[] = "\x18";
// Everything back as a terminal normally is.
constexpr char leaveSequence[] = "\x1b[0m\x1b[?1004l\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr int closeSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT};

// What the signal handlers need, set while a terminal is taken over.
struct TakenTerminal {
    termios original{};
    termios raw{};
    int input = -1;
    int output = -1;
    int wakeWrite = -1;
    volatile sig_atomic_t active = 0;
    // Part of a frame is still to be written: the terminal may be inside a control sequence.
    volatile sig_atomic_t cutOff = 0;
    struct sigaction previous[NSIG] {};
};
TakenTerminal taken;

// Writes everything that can be written without waiting more than `timeoutMs` in all.
void writeWithin(int fd, const char* data, std::size_t size, int timeoutMs) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= std::size_t(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN && timeoutMs > 0) {
            pollfd out{fd, POLLOUT, 0};
            const int wait = timeoutMs < 50 ? timeoutMs : 50;
            ::poll(&out, 1, wait);
            timeoutMs -= wait;
            continue;
        }
        return;
    }
}

// Gives the terminal back. Only calls that a signal handler may make.
void restoreTerminal() {
    if (!taken.active) {
        return;
    }
    taken.active = 0;
    if (taken.cutOff) {
        writeWithin(taken.output, cancelSequence, sizeof cancelSequence - 1, 200);
    }
    writeWithin(taken.output, leaveSequence, sizeof leaveSequence - 1, 2000);
    ::tcsetattr(taken.input, TCSANOW, &taken.original);
}

void onCloseSignal(int signal) {
    const int saved = errno;
    const char code = signal == SIGWINCH ? 'w' : 'c';
    if (taken.wakeWrite >= 0) {
        [[maybe_unused]] ssize_t ignored = ::write(taken.wakeWrite, &code, 1);
    }
    errno = saved;
}

// A stop (kill -TSTP, or a shell's job control): the terminal back while stopped, and taken
// again, to be drawn anew, once continued.
void onStopSignal(int signal) {
    const int saved = errno;
    restoreTerminal();
    struct sigaction ours {
    }, stop{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(signal, &stop, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal); // stops here until SIGCONT
    ::sigaction(signal, &ours, nullptr);
    taken.active = 1;
    ::tcsetattr(taken.input, TCSANOW, &taken.raw);
    writeWithin(taken.output, enterSequence, sizeof enterSequence - 1, 1000);
    const char code = 'r';
    if (taken.wakeWrite >= 0) {
        [[maybe_unused]] ssize_t ignored = ::write(taken.wakeWrite, &code, 1);
    }
    errno = saved;
}

// A crash or a failed assertion: the terminal back first, then the signal as it was handled
// before (a sanitizer's report, a core dump).
void onCrashSignal(int signal) {
    restoreTerminal();
    ::sigaction(signal, &taken.previous[signal], nullptr);
    ::raise(signal);
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, &taken.previous[signal]);
}

void handleSignals() {
    for (int signal : closeSignals) {
        handle(signal, onCloseSignal, SA_RESTART);
    }
    handle(SIGWINCH, onCloseSignal, SA_RESTART);
    handle(SIGTSTP, onStopSignal, SA_RESTART);
    for (int signal : crashSignals) {
        handle(signal, onCrashSignal, SA_RESTART);
    }
}

void releaseSignals() {
    for (int signal : closeSignals) {
        ::sigaction(signal, &taken.previous[signal], nullptr);
    }
    ::sigaction(SIGWINCH, &taken.previous[SIGWINCH], nullptr);
    ::sigaction(SIGTSTP, &taken.previous[SIGTSTP], nullptr);
    for (int signal : crashSignals) {
        ::sigaction(signal, &taken.previous[signal], nullptr);
    }
}

} // namespace

bool TerminalDevice::available(std::string& whyNot) {
    const char* term = std::getenv("TERM");
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        whyNot = "standard input and output are not both terminals";
        return false;
    }
    if (!term || !*term || std::strcmp(term, "dumb") == 0) {
        whyNot = "TERM names no terminal that takes control sequences";
        return false;
    }
    return true;
}

std::unique_ptr<TerminalDevice> TerminalDevice::open(std::string& whyNot) {
    if (!available(whyNot)) {
        return nullptr;
    }
    if (taken.active) {
        whyNot = "the terminal is already taken";
        return nullptr;
    }
    termios original{};
    if (::tcgetattr(STDIN_FILENO, &original) != 0) {
        whyNot = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TerminalDevice> device(new TerminalDevice);
    device->input_ = STDIN_FILENO;
    // The terminal opened again: its own file description can be made non-blocking without
    // touching the one the shell shares.
    const char* name = ::ttyname(STDOUT_FILENO);
    device->output_ = name ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (device->output_ < 0) {
        device->output_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    }
    int wake[2];
    if (device->output_ < 0 || ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        whyNot = std::string(device->output_ < 0 ? "cannot open the terminal for output: "
                                                 : "cannot make a wake-up pipe: ") +
                 std::strerror(errno);
        if (device->output_ >= 0) {
            ::close(device->output_);
        }
        return nullptr;
    }
    device->wakeRead_ = wake[0];

    taken.original = original;
    taken.input = device->input_;
    taken.output = device->output_;
    taken.wakeWrite = wake[1];
    taken.cutOff = 0;
    static bool atExitSet = false;
    if (!atExitSet) {
        std::atexit(restoreTerminal);
        atExitSet = true;
    }
    handleSignals();

    termios raw = original;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    taken.raw = raw;
    taken.active = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    writeWithin(device->output_, enterSequence, sizeof enterSequence - 1, 1000);
    return device;
}

TerminalDevice::~TerminalDevice() {
    // What waits goes first, so that the terminal is not left inside a control sequence.
    if (!gone_ && !unsent_.empty()) {
        writeWithin(output_, unsent_.data(), unsent_.size(), 1000);
        if (!unsent_.empty()) {
            taken.cutOff = 1;
        }
    }
    restoreTerminal();
    // Keys pressed at the end do not reach the shell.
    ::tcflush(input_, TCIFLUSH);
    releaseSignals();
    ::close(taken.wakeWrite);
    taken.wakeWrite = -1;
    ::close(wakeRead_);
    ::close(output_);
}

bool TerminalDevice::size(int& columns, int& rows) const {
    winsize size{};
    if (::ioctl(output_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return false;
    }
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

void TerminalDevice::send(std::string&& bytes) {
    if (gone_) {
        return;
    }
    if (!unsent_.empty()) {
        unsent_ += bytes;
    } else {
        unsent_ = std::move(bytes);
    }
    flush();
}

void TerminalDevice::flush() {
    std::size_t done = 0;
    while (done < unsent_.size() && !gone_) {
        const ssize_t written = ::write(output_, unsent_.data() + done, unsent_.size() - done);
        if (written > 0) {
            done += std::size_t(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            break;
        } else {
            gone_ = true; // hung up, or no terminal any more
        }
    }
    if (gone_) {
        unsent_.clear();
    } else {
        unsent_.erase(0, done);
    }
    taken.cutOff = unsent_.empty() ? 0 : 1;
}

std::string TerminalDevice::read() {
    std::string bytes;
    char buffer[4096];
    while (!inputGone_) {
        pollfd in{input_, POLLIN, 0};
        if (::poll(&in, 1, 0) <= 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR))) {
            break;
        }
        const ssize_t got = ::read(input_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            inputGone_ = true; // the end of input: the terminal has hung up
            break;
        }
        bytes.append(buffer, std::size_t(got));
        if (bytes.size() >= 65536) {
            break;
        }
    }
    return bytes;
}

TerminalDevice::Signals TerminalDevice::takeSignals() {
    Signals signals;
    char codes[64];
    ssize_t got;
    while ((got = ::read(wakeRead_, codes, sizeof codes)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            (codes[i] == 'w'   ? signals.resize
             : codes[i] == 'r' ? signals.redraw
                               : signals.close) = true;
        }
    }
    if (inputGone_ && !hangUpReported_) {
        signals.close = true;
        hangUpReported_ = true;
    }
    return signals;
}

void TerminalDevice::wait(int timeoutMs) {
    pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {input_, POLLIN, 0}, {output_, POLLOUT, 0}};
    if (inputGone_) {
        fds[1].fd = -1; // poll skips it
    }
    const nfds_t count = busy() ? 3 : 2;
    ::poll(fds, count, timeoutMs);
}

} // namespace standin::terminal
