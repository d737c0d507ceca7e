// The terminal device: termios raw mode, xterm's alternate screen (1049), cursor (25), autowrap
// (7) and focus report (1004) modes, and the signal handlers that give the terminal back on
// every way out and while the program is stopped.
#include "terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace standin::terminal {
namespace {

// The alternate screen, no cursor, no wrap at the last column, focus reports, and a clear screen
// in the default colours.
constexpr char enterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1004h\x1b[0m\x1b[2J";
// Cancels a control sequence that was cut off.
constexpr char cancelSequence[] = "\x18";
// Ends a synchronized frame that was cut off.
constexpr char endFrameSequence[] = "\x1b[?2026l";
// Everything back as a terminal normally is: the screen cleared and the cursor at the top left
// first, for a terminal without an alternate screen; one that has it shows its main screen
// again as it was.
constexpr char leaveSequence[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?1004l\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr int closeSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT};

// What the signal handlers write to the wake-up pipe.
enum WakeCode : char {
    closeRequested = 'c',
    resized = 'w',
    continued = 'r',
};

// The process's one terminal as its signal handlers need it, set while a device holds it.
struct HeldTerminal {
    termios original{};
    termios raw{};
    int input = -1;
    int output = -1;
    int wakeWrite = -1;
    volatile sig_atomic_t held = 0; // raw mode and the alternate screen are on
    // Part of a frame is still to be written: the terminal may be inside a control sequence.
    volatile sig_atomic_t cutOff = 0;
    volatile sig_atomic_t synchronizedOutput = 0;
    bool restoreAtExitSet = false;
    struct sigaction previous[NSIG] {};
    // The crash handlers' own stack, for a crash that overflowed the program's.
    stack_t previousStack{};
    bool ownStack = false;
};
HeldTerminal heldTerminal;

alignas(16) char crashStack[64 * 1024];

// Writes everything that can be written without waiting more than `timeoutMs` in all; whether
// all of it went.
bool writeWithin(int fd, const char* data, std::size_t size, int timeoutMs) {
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
        return false;
    }
    return true;
}

// Gives the terminal back. Only calls that a signal handler may make.
void restoreTerminal() {
    HeldTerminal& t = heldTerminal;
    if (!t.held) {
        return;
    }
    t.held = 0;
    if (t.cutOff) {
        writeWithin(t.output, cancelSequence, sizeof cancelSequence - 1, 200);
        if (t.synchronizedOutput) {
            writeWithin(t.output, endFrameSequence, sizeof endFrameSequence - 1, 200);
        }
    }
    writeWithin(t.output, leaveSequence, sizeof leaveSequence - 1, 2000);
    ::tcsetattr(t.input, TCSANOW, &t.original);
}

void wake(WakeCode code) {
    if (heldTerminal.wakeWrite >= 0) {
        const char byte = code;
        [[maybe_unused]] ssize_t ignored = ::write(heldTerminal.wakeWrite, &byte, 1);
    }
}

void onCloseSignal(int) {
    const int saved = errno;
    wake(closeRequested);
    errno = saved;
}

void onResizeSignal(int) {
    const int saved = errno;
    wake(resized);
    errno = saved;
}

// A stop (kill -TSTP, or a shell's job control): the terminal back while stopped, and taken
// again, to be drawn anew, once continued.
void onStopSignal(int signal) {
    const int saved = errno;
    HeldTerminal& t = heldTerminal;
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
    t.held = 1;
    t.cutOff = 0;
    ::tcsetattr(t.input, TCSANOW, &t.raw);
    writeWithin(t.output, enterSequence, sizeof enterSequence - 1, 1000);
    wake(continued);
    errno = saved;
}

// A crash or a failed assertion: the terminal back first, then the signal as it was handled
// before (a sanitizer's report, a core dump).
void onCrashSignal(int signal) {
    restoreTerminal();
    ::sigaction(signal, &heldTerminal.previous[signal], nullptr);
    ::raise(signal);
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, &heldTerminal.previous[signal]);
}

void handleSignals() {
    HeldTerminal& t = heldTerminal;
    stack_t current{};
    t.ownStack = false;
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t ours{};
        ours.ss_sp = crashStack;
        ours.ss_size = sizeof crashStack;
        t.ownStack = ::sigaltstack(&ours, &t.previousStack) == 0;
    }
    for (int signal : closeSignals) {
        handle(signal, onCloseSignal, SA_RESTART);
    }
    handle(SIGWINCH, onResizeSignal, SA_RESTART);
    handle(SIGTSTP, onStopSignal, SA_RESTART);
    for (int signal : crashSignals) {
        handle(signal, onCrashSignal, SA_RESTART | SA_ONSTACK);
    }
}

void releaseSignals() {
    HeldTerminal& t = heldTerminal;
    for (int signal : closeSignals) {
        ::sigaction(signal, &t.previous[signal], nullptr);
    }
    ::sigaction(SIGWINCH, &t.previous[SIGWINCH], nullptr);
    ::sigaction(SIGTSTP, &t.previous[SIGTSTP], nullptr);
    for (int signal : crashSignals) {
        ::sigaction(signal, &t.previous[signal], nullptr);
    }
    if (t.ownStack) {
        ::sigaltstack(&t.previousStack, nullptr);
        t.ownStack = false;
    }
}

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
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
    HeldTerminal& t = heldTerminal;
    if (t.held || t.wakeWrite >= 0) {
        whyNot = "the terminal is already taken";
        return nullptr;
    }
    termios original{};
    if (::tcgetattr(STDIN_FILENO, &original) != 0) {
        whyNot = errnoText("cannot read the terminal's modes");
        return nullptr;
    }
    // Each step is recorded as it succeeds: a device given up on half way undoes just those.
    std::unique_ptr<TerminalDevice> device(new TerminalDevice);
    device->input_ = STDIN_FILENO;
    // The terminal opened again: its own file description can be made non-blocking without
    // touching the one the shell shares.
    const char* name = ::ttyname(STDOUT_FILENO);
    device->output_ = name ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (device->output_ < 0) {
        device->output_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    }
    if (device->output_ < 0) {
        whyNot = errnoText("cannot open the terminal for output");
        return nullptr;
    }
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        whyNot = errnoText("cannot make a wake-up pipe");
        return nullptr;
    }
    device->wakeRead_ = wake[0];
    device->wakeWrite_ = wake[1];

    termios raw = original;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    t.original = original;
    t.raw = raw;
    t.input = device->input_;
    t.output = device->output_;
    t.wakeWrite = device->wakeWrite_;
    t.cutOff = 0;
    t.synchronizedOutput = 0;
    if (!t.restoreAtExitSet) {
        std::atexit(restoreTerminal);
        t.restoreAtExitSet = true;
    }
    handleSignals();
    device->signalsHandled_ = true;

    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        whyNot = errnoText("cannot set the terminal's modes");
        return nullptr;
    }
    t.held = 1;
    device->terminalHeld_ = true;
    writeWithin(device->output_, enterSequence, sizeof enterSequence - 1, 1000);
    return device;
}

TerminalDevice::~TerminalDevice() {
    HeldTerminal& t = heldTerminal;
    if (terminalHeld_) {
        // What waits goes first, so that the terminal is not left inside a control sequence.
        if (!gone_ && !unsent_.empty()) {
            t.cutOff = writeWithin(output_, unsent_.data(), unsent_.size(), 1000) ? 0 : 1;
        }
        restoreTerminal();
        // Keys pressed at the end do not reach the shell.
        ::tcflush(input_, TCIFLUSH);
    }
    if (signalsHandled_) {
        releaseSignals();
    }
    if (wakeWrite_ >= 0) {
        t.wakeWrite = -1;
        ::close(wakeWrite_);
        ::close(wakeRead_);
    }
    if (output_ >= 0) {
        t.output = -1;
        ::close(output_);
    }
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

std::string TerminalDevice::ask(std::string_view questions,
                                const std::function<bool(std::string_view)>& answered,
                                int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    writeWithin(output_, questions.data(), questions.size(), timeoutMs);
    std::string arrived;
    while (!answered(arrived) && !inputGone_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd in{input_, POLLIN, 0};
        ::poll(&in, 1, int(left.count()));
        arrived += read();
    }
    return arrived;
}

void TerminalDevice::setSynchronizedOutput(bool on) {
    heldTerminal.synchronizedOutput = on ? 1 : 0;
}

void TerminalDevice::send(std::string&& bytes) {
    if (gone_) {
        return;
    }
    if (!unsent_.empty()) {
        unsent_ += bytes;
    } else {
        unsent_.swap(bytes);
        bytes.clear();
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
    heldTerminal.cutOff = unsent_.empty() ? 0 : 1;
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
            switch (codes[i]) {
            case resized:
                signals.resize = true;
                break;
            case continued:
                signals.redraw = true;
                break;
            default:
                signals.close = true;
                break;
            }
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
