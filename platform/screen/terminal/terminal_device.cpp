// The terminal device: termios raw mode, xterm's alternate screen (1049), cursor (25), autowrap
// (7) and focus report (1004) modes, the signal handlers that give the terminal back on every
// way out, and job control (SIGTSTP, SIGCONT).
#include "terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "control_sequence.h"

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
// The device attributes asked after it, of a terminal that answers.
constexpr char lastQuestion[] = "\x1b[c";

// How long the writes that take or give back the terminal wait for one that has stopped reading
// (a stopped ssh), in milliseconds without a byte going: the few bytes that end a frame cut off,
// the sequence that takes the terminal, and the one that gives it back, which matters most.
constexpr int cutOffWriteLimit = 200;
constexpr int enterWriteLimit = 1000;
constexpr int leaveWriteLimit = 2000;
// How long such a write waits for room at a time.
constexpr int writeRetryInterval = 50;
// How long the terminal's answers still on their way are waited for when it is given back (a
// slow link brings them late), in milliseconds.
constexpr int answersLimit = 1000;
// A close signal that comes this long after a first one the program has not obeyed ends the
// program at once, in milliseconds.
constexpr std::int64_t closeEscalation = 1000;

constexpr int closeSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Held while the terminal is given back at the end: what a key or the shell could send.
constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// What the signal handlers write to the wake-up pipe.
enum WakeCode : char {
    closeRequested = 'c',
    resized = 'w',
    stopRequested = 's',
    continued = 'r',
};

// The process's one terminal as its signal handlers need it, set while a device has it open.
struct HeldTerminal {
    termios original{};
    termios raw{};
    int input = -1;
    int output = -1;
    int wakeWrite = -1;
    // Where the output shares the shell's file description, the flags to put back on it.
    int sharedOutputFlags = -1;
    volatile sig_atomic_t screenHeld = 0; // the alternate screen, the cursor hidden, ...
    volatile sig_atomic_t modesHeld = 0;  // raw modes
    // Part of a frame is still to be written: the terminal may be inside a control sequence.
    volatile sig_atomic_t cutOff = 0;
    volatile sig_atomic_t synchronizedOutput = 0;
    // The answers to the screen's questions still to come, and whether the terminal answers
    // them at all.
    volatile sig_atomic_t answersToCome = 0;
    volatile sig_atomic_t answering = 0;
    // What undoes the screen's images; its length is 0 while it is being changed.
    char undo[TerminalDevice::mostUndoBytes]{};
    volatile sig_atomic_t undoLength = 0;
    bool restoreAtExitSet = false;
    struct sigaction previous[NSIG] {};
    sigset_t maskBeforeHold{};
    // The crash handlers' own stack, for a crash that overflowed the program's.
    stack_t previousStack{};
    bool ownStack = false;
};
HeldTerminal heldTerminal;
// When the first close signal came (CLOCK_MONOTONIC milliseconds), 0 before.
std::atomic<std::int64_t> firstCloseAt{0};

alignas(16) char crashStack[64 * 1024];

std::int64_t monotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes everything, waiting for a terminal that does not take it for no longer than `limit`
// milliseconds at a time (a slow link takes it all, one that stopped reading is given up on);
// whether all of it went. Only calls that a signal handler may make.
bool writeWithin(int fd, const char* data, std::size_t size, int limit) {
    int idle = 0;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= std::size_t(written);
            idle = 0;
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN && idle < limit) {
            pollfd out{fd, POLLOUT, 0};
            if (::poll(&out, 1, writeRetryInterval) == 0) {
                idle += writeRetryInterval;
            }
            continue;
        }
        return false;
    }
    return true;
}

template <std::size_t N> bool writeWithin(int fd, const char (&text)[N], int limit) {
    return writeWithin(fd, text, N - 1, limit);
}

// Puts the screen back as the shell had it. Only calls that a signal handler may make, as in
// the two below.
void leaveScreenNow() {
    HeldTerminal& t = heldTerminal;
    if (!t.screenHeld) {
        return;
    }
    t.screenHeld = 0;
    if (t.cutOff) {
        writeWithin(t.output, cancelSequence, cutOffWriteLimit);
        if (t.synchronizedOutput) {
            writeWithin(t.output, endFrameSequence, cutOffWriteLimit);
        }
        t.cutOff = 0;
    }
    if (t.undoLength > 0) {
        writeWithin(t.output, t.undo, std::size_t(t.undoLength), leaveWriteLimit);
    }
    writeWithin(t.output, leaveSequence, leaveWriteLimit);
    // Once this is answered, the terminal has read everything, and nothing more is to come.
    if (t.answering && writeWithin(t.output, lastQuestion, cutOffWriteLimit)) {
        t.answersToCome = t.answersToCome + 1;
    }
}

// Reads what the terminal sends until the answers still to come have come, or `limit`
// milliseconds have passed, dropping it all (keys pressed meanwhile too): answers that came after
// the modes were given back would reach the shell as typed text.
void readAnswersNow(int limit) {
    HeldTerminal& t = heldTerminal;
    char buffer[1024];
    std::size_t kept = 0;
    const std::int64_t end = monotonicMilliseconds() + limit;
    while (t.answersToCome > 0) {
        const std::int64_t left = end - monotonicMilliseconds();
        pollfd in{t.input, POLLIN, 0};
        if (left <= 0 || ::poll(&in, 1, int(left)) < 0 || !(in.revents & POLLIN)) {
            if (left <= 0 || (in.revents & (POLLHUP | POLLERR))) {
                return;
            }
            continue;
        }
        const ssize_t got = ::read(t.input, buffer + kept, sizeof buffer - kept);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        kept += std::size_t(got);
        const std::string_view text(buffer, kept);
        std::size_t unfinished = kept; // where a sequence that may go on begins
        for (std::size_t at = text.find('\x1b'); at != std::string_view::npos;
             at = text.find('\x1b', at + 1)) {
            if (at + 1 == kept) {
                unfinished = at;
                break;
            }
            if (text[at + 1] != '[') {
                continue;
            }
            const Scanned csi = scanCsi(text.substr(at), sizeof buffer);
            if (csi.state == Scanned::Unfinished) {
                unfinished = at;
                break;
            }
            const bool attributes = csi.final == 'c' && csi.body.starts_with('?');
            const bool status = csi.final == 'n' && csi.body == "0";
            if (csi.state == Scanned::Complete && (attributes || status)) {
                t.answersToCome = t.answersToCome - 1;
            }
        }
        kept -= unfinished;
        std::memmove(buffer, buffer + unfinished, kept);
        if (kept == sizeof buffer) {
            kept = 0; // no answer is that long
        }
    }
}

void restoreModesNow() {
    HeldTerminal& t = heldTerminal;
    if (!t.modesHeld) {
        return;
    }
    t.modesHeld = 0;
    ::tcsetattr(t.input, TCSANOW, &t.original);
    if (t.sharedOutputFlags >= 0) {
        ::fcntl(t.output, F_SETFL, t.sharedOutputFlags);
    }
}

void restoreTerminal() {
    leaveScreenNow();
    if (heldTerminal.modesHeld) {
        readAnswersNow(answersLimit);
    }
    restoreModesNow();
}

void enterNow() {
    HeldTerminal& t = heldTerminal;
    ::tcsetattr(t.input, TCSANOW, &t.raw);
    if (t.sharedOutputFlags >= 0) {
        ::fcntl(t.output, F_SETFL, t.sharedOutputFlags | O_NONBLOCK);
    }
    t.modesHeld = 1;
    t.cutOff = 0;
    writeWithin(t.output, enterSequence, enterWriteLimit);
    t.screenHeld = 1;
}

void wake(WakeCode code) {
    if (heldTerminal.wakeWrite >= 0) {
        const char byte = code;
        [[maybe_unused]] ssize_t ignored = ::write(heldTerminal.wakeWrite, &byte, 1);
    }
}

// A close request (Ctrl+C in a shell, kill, a hang-up): the program ends as when its window is
// closed. One that comes a while after a first the program has not obeyed (it is stuck) ends
// it at once, as the signal would have without the handler, the terminal given back first.
void onCloseSignal(int signal) {
    const int saved = errno;
    const std::int64_t now = monotonicMilliseconds();
    std::int64_t first = 0;
    if (firstCloseAt.compare_exchange_strong(first, now) || now - first < closeEscalation) {
        wake(closeRequested);
    } else {
        restoreTerminal();
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(signal, &standard, nullptr);
        ::raise(signal); // taken once this handler returns
    }
    errno = saved;
}

void onResizeSignal(int) {
    const int saved = errno;
    wake(resized);
    errno = saved;
}

// A stop (kill -TSTP, or a shell's job control): the program gives the terminal back and stops
// itself once it gets to it. The handler itself never touches the terminal.
void onStopSignal(int) {
    const int saved = errno;
    wake(stopRequested);
    errno = saved;
}

void onContinueSignal(int) {
    const int saved = errno;
    wake(continued);
    errno = saved;
}

// A crash or a failed assertion: the terminal back first, then the signal as it was handled
// before (a sanitizer's report, a core dump). A fault of the program's own returns, so that the
// instruction runs again and faults again with the previous action, with its own address and
// context; a signal sent to it goes to the previous handler with its own information.
void onCrashSignal(int signal, siginfo_t* info, void* context) {
    restoreTerminal();
    const struct sigaction previous = heldTerminal.previous[signal];
    ::sigaction(signal, &previous, nullptr);
    // SIGTRAP and SIGSYS come after their instruction, which does not run again.
    const bool faultRecurs = info && info->si_code > 0 && signal != SIGTRAP && signal != SIGSYS;
    if (faultRecurs || previous.sa_handler == SIG_IGN) {
        return;
    }
    if (previous.sa_handler == SIG_DFL) {
        ::raise(signal); // blocked while this handler runs: taken, as by default, once it returns
    } else if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else {
        previous.sa_handler(signal);
    }
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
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
        handle(signal, onCloseSignal);
    }
    handle(SIGWINCH, onResizeSignal);
    handle(SIGTSTP, onStopSignal);
    handle(SIGCONT, onContinueSignal);
    for (int signal : crashSignals) {
        struct sigaction action {};
        action.sa_sigaction = onCrashSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(signal, &action, &t.previous[signal]);
    }
}

void releaseSignals() {
    HeldTerminal& t = heldTerminal;
    for (int signal : closeSignals) {
        ::sigaction(signal, &t.previous[signal], nullptr);
    }
    for (int signal : {SIGWINCH, SIGTSTP, SIGCONT}) {
        ::sigaction(signal, &t.previous[signal], nullptr);
    }
    for (int signal : crashSignals) {
        ::sigaction(signal, &t.previous[signal], nullptr);
    }
    if (t.ownStack) {
        ::sigaltstack(&t.previousStack, nullptr);
        t.ownStack = false;
    }
}

// The signals held at the end: every one a handler of ours takes, but for the size's and the
// continue's, and what a key or the shell could send.
sigset_t heldAtTheEnd() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : closeSignals) {
        sigaddset(&set, signal);
    }
    for (int signal : crashSignals) {
        sigaddset(&set, signal);
    }
    for (int signal : stopSignals) {
        sigaddset(&set, signal);
    }
    return set;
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
    if (t.wakeWrite >= 0) {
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
    // touching the one the shell shares. Where it cannot be, the shared one is made
    // non-blocking while the terminal is held, and its flags put back whenever it is given back.
    const char* name = ::ttyname(STDOUT_FILENO);
    device->output_ = name ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    int sharedFlags = -1;
    if (device->output_ < 0) {
        device->output_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        sharedFlags = device->output_ >= 0 ? ::fcntl(device->output_, F_GETFL) : -1;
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
    t.sharedOutputFlags = sharedFlags;
    t.cutOff = 0;
    t.synchronizedOutput = 0;
    t.answersToCome = 0;
    t.answering = 0;
    t.undoLength = 0;
    return device;
}

void TerminalDevice::take() {
    HeldTerminal& t = heldTerminal;
    if (signalsHandled_) {
        return;
    }
    if (!t.restoreAtExitSet) {
        std::atexit(restoreTerminal);
        t.restoreAtExitSet = true;
    }
    firstCloseAt = 0;
    handleSignals();
    signalsHandled_ = true;
    enterNow();
}

bool TerminalDevice::held() const {
    return heldTerminal.screenHeld && heldTerminal.modesHeld;
}

TerminalDevice::~TerminalDevice() {
    HeldTerminal& t = heldTerminal;
    if (signalsHandled_) {
        holdSignals();
        restoreTerminal();
        // Keys pressed at the end do not reach the shell.
        ::tcflush(input_, TCIFLUSH);
        releaseSignals();
    }
    if (signalsHeld_) {
        // What the held signals asked for was asked of the program that has just ended.
        const sigset_t held = heldAtTheEnd();
        const timespec now{};
        while (::sigtimedwait(&held, nullptr, &now) > 0) {
        }
        ::sigprocmask(SIG_SETMASK, &t.maskBeforeHold, nullptr);
    }
    if (wakeWrite_ >= 0) {
        t.wakeWrite = -1;
        ::close(wakeWrite_);
        ::close(wakeRead_);
    }
    if (output_ >= 0) {
        t.output = -1;
        t.sharedOutputFlags = -1;
        ::close(output_);
    }
}

void TerminalDevice::holdSignals() {
    if (signalsHeld_ || !signalsHandled_) {
        return;
    }
    const sigset_t held = heldAtTheEnd();
    ::sigprocmask(SIG_BLOCK, &held, &heldTerminal.maskBeforeHold);
    signalsHeld_ = true;
}

bool TerminalDevice::giveBack() {
    restoreTerminal();
    const bool allCame = heldTerminal.answersToCome <= 0;
    heldTerminal.answersToCome = 0;
    return allCame;
}

void TerminalDevice::setAnswersToCome(int answers, bool answering) {
    heldTerminal.answersToCome = answers;
    heldTerminal.answering = answering ? 1 : 0;
}

void TerminalDevice::stopProcess() {
    struct sigaction standard {
    }, ours{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGTSTP, &standard, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    // The whole process group, as the terminal's stop key would: a job of several processes
    // stops together. A group that no shell controls is not stopped, and this returns at once.
    ::kill(0, SIGTSTP);
    ::sigaction(SIGTSTP, &ours, nullptr);
}

bool TerminalDevice::takeAgain() {
    if (!signalsHandled_ || ::tcgetpgrp(input_) != ::getpgrp()) {
        return false;
    }
    enterNow();
    return true;
}

bool TerminalDevice::size(int& columns, int& rows, int* pixelWidth, int* pixelHeight) const {
    winsize size{};
    if (::ioctl(output_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return false;
    }
    columns = size.ws_col;
    rows = size.ws_row;
    if (pixelWidth && pixelHeight) {
        *pixelWidth = size.ws_xpixel;
        *pixelHeight = size.ws_ypixel;
    }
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

long TerminalDevice::write(const char* data, std::size_t size) {
    while (!gone_) {
        const ssize_t written = ::write(output_, data, size);
        if (written >= 0) {
            return long(written);
        }
        if (errno == EAGAIN) {
            return 0;
        }
        if (errno != EINTR) {
            gone_ = true; // hung up, or no terminal any more
        }
    }
    return -1;
}

void TerminalDevice::setCutOff(bool cutOff) {
    heldTerminal.cutOff = cutOff ? 1 : 0;
}

void TerminalDevice::setUndo(std::string_view bytes) {
    HeldTerminal& t = heldTerminal;
    t.undoLength = 0;
    const std::size_t length = std::min(bytes.size(), sizeof t.undo);
    std::memcpy(t.undo, bytes.data(), length);
    t.undoLength = sig_atomic_t(length);
}

std::string TerminalDevice::read() {
    constexpr std::size_t mostAtOnce = 65536;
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
        if (bytes.size() >= mostAtOnce) {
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
            case stopRequested:
                signals.stop = true;
                break;
            case continued:
                signals.continued = true;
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

bool TerminalDevice::wait(int timeoutMs, bool forOutput, bool forInput) {
    pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {input_, POLLIN, 0}, {output_, POLLOUT, 0}};
    if (inputGone_ || !forInput) {
        fds[1].fd = -1; // poll skips it
    }
    if (::poll(fds, forOutput && !gone_ ? 3 : 2, timeoutMs) <= 0) {
        return false;
    }
    return fds[0].revents != 0 || fds[1].revents != 0;
}

} // namespace standin::terminal
