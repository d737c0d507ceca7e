// Random bytes typed into the demo's terminal from the moment it takes the terminal, through its
// start-up questions, its frames and its end, with Ctrl+C, Ctrl+\ and Ctrl+Z among them: every
// run ends with exit code 0 and the terminal's modes as they were, however the bytes fall.
//
// The terminal here types only while the demo holds it (from the sequence that takes it to the
// one that gives it back, both seen in what the demo writes), as a person types at the demo and
// not at the shell. It answers each device-attributes question only once the next one comes, so
// that the demo, which reads the answers still to come before it gives the terminal its modes
// back (and asks one more after the sequence that gives it back), waits at every giving back for
// an answer; that answer goes only once the typing has stopped, so that every byte typed reaches
// the terminal while it is still in the demo's modes.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "support/processes.h"
#include "support/terminal_modes.h"
#include "terminal/pty_demo.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

constexpr char kTake[] = "\x1b[?1049h";
constexpr char kGiveBack[] = "\x1b[?1049l";
constexpr char kQuestion[] = "\x1b[c";
constexpr char kAttributes[] = "\x1b[?62;22c";
constexpr char kStatusQuestion[] = "\x1b[5n";
constexpr char kStatus[] = "\x1b[0n";

// Whether `rest` is the beginning of a sequence the terminal looks for, cut off by the end of
// what has come.
bool CutOff(std::string_view rest) {
    for (std::string_view sequence : {kTake, kGiveBack, kQuestion, kStatusQuestion}) {
        if (rest.size() < sequence.size() && sequence.starts_with(rest)) {
            return true;
        }
    }
    return false;
}

class TypingTerminal {
  public:
    TypingTerminal(int master, pid_t demo, unsigned seed, std::size_t bytes)
        : master_(master), demo_(demo), random_(seed), toType_(bytes) {
        reader_ = std::thread([this] { Read(); });
        typist_ = std::thread([this] { Type(); });
    }
    ~TypingTerminal() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        typist_.join();
        reader_.join();
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::size_t Typed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return typed_;
    }

  private:
    void Read() {
        char buffer[65536];
        std::size_t scanned = 0, heldAnswers = 0;
        for (;;) {
            pollfd in{master_, POLLIN, 0};
            const int ready = poll(&in, 1, 20);
            std::unique_lock<std::mutex> lock(mutex_);
            if (done_) {
                return;
            }
            if (ready <= 0) {
                continue;
            }
            lock.unlock();
            const ssize_t got = read(master_, buffer, sizeof buffer);
            lock.lock();
            if (got <= 0) {
                typing_ = false;
                changed_.notify_all();
                return; // the demo has ended
            }
            received_.append(buffer, std::size_t(got));
            // What came, in order, from where the last look stopped (a sequence cut at the end
            // of a read is looked at again with the rest).
            std::string answers;
            std::size_t at = scanned;
            for (; at < received_.size(); ++at) {
                const std::string_view rest = std::string_view(received_).substr(at);
                if (CutOff(rest)) {
                    break;
                }
                if (rest.starts_with(kTake)) {
                    typing_ = true;
                    changed_.notify_all();
                } else if (rest.starts_with(kGiveBack)) {
                    // No byte is typed from here on, and none is being typed: only then the
                    // answer the demo waits for goes.
                    typing_ = false;
                    changed_.wait(lock, [&] { return !writing_; });
                    for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP}) {
                        kill(demo_, signal);
                    }
                    for (; heldAnswers > 0; --heldAnswers) {
                        answers += kAttributes;
                    }
                } else if (rest.starts_with(kStatusQuestion)) {
                    answers += kStatus;
                } else if (rest.starts_with(kQuestion)) {
                    for (; heldAnswers > 0; --heldAnswers) {
                        answers += kAttributes;
                    }
                    if (typing_) {
                        heldAnswers = 1; // until the next question, or the typing stops
                    } else {
                        answers += kAttributes;
                    }
                }
            }
            scanned = at;
            lock.unlock();
            if (!answers.empty()) {
                [[maybe_unused]] ssize_t ignored = write(master_, answers.data(), answers.size());
            }
        }
    }

    void Type() {
        // Mostly any byte, often Escape and the three control characters, which end or stop the
        // demo, and Enter.
        constexpr char special[] = {'\x1b', '\x03', '\x1c', '\x1a', '\r'};
        std::uniform_int_distribution<int> kind(0, 9), byte(0, 255), length(1, 16), pause(0, 2000);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            changed_.wait(lock, [&] { return done_ || typing_; });
            if (done_) {
                return;
            }
            std::string bytes;
            if (typed_ >= toType_) {
                bytes = "\x03"; // still running: a close request ends it
            } else {
                for (int n = length(random_); n > 0; --n) {
                    const int k = kind(random_);
                    bytes += k < 5 ? special[k] : char(byte(random_));
                }
            }
            writing_ = true;
            lock.unlock();
            [[maybe_unused]] ssize_t ignored = write(master_, bytes.data(), bytes.size());
            lock.lock();
            writing_ = false;
            typed_ += bytes.size();
            changed_.notify_all();
            // Bytes at any moment: now in a burst, now with a pause between.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random_)));
            lock.lock();
        }
    }

    int master_;
    pid_t demo_;
    std::mt19937 random_;
    const std::size_t toType_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool typing_ = false;
    bool writing_ = false;
    std::size_t typed_ = 0;
    std::string received_;
    std::thread reader_;
    std::thread typist_;
};

TEST(RandomInput, WhateverIsTypedTheDemoEndsWithZeroAndTheTerminalAsItWas) {
    constexpr int kRuns = 30;
    constexpr std::size_t kBytes = 500;
    for (int run = 0; run < kRuns; ++run) {
        int master = -1;
        termios before{};
        const pid_t demo = StartDemoOnPty(80, 24, master, false, &before);
        ASSERT_GE(demo, 0) << "no pseudo-terminal: " << std::strerror(errno);
        ExitStatus status;
        std::string received;
        std::size_t typed = 0;
        {
            TypingTerminal terminal(master, demo, 1000u + unsigned(run), kBytes);
            status = WaitForExit(demo, 60s);
            if (!status.exited) {
                StopProcess(demo);
            }
            received = terminal.Received();
            typed = terminal.Typed();
        }
        termios after{};
        ASSERT_EQ(tcgetattr(master, &after), 0);
        close(master);
        ASSERT_TRUE(status.exited)
            << "run " << run << ": still running after " << typed << " bytes typed";
        EXPECT_EQ(status.code, 0) << "run " << run << " (seed " << 1000 + run << "), " << typed
                                  << " bytes typed";
        EXPECT_TRUE(SameModes(before, after)) << "run " << run << ": the terminal's modes";
        EXPECT_TRUE(received.ends_with(kGiveBack) ||
                    received.ends_with(std::string(kGiveBack) + kQuestion))
            << "run " << run << ": the terminal was not given back last";
    }
}

} // namespace
} // namespace demo_test
