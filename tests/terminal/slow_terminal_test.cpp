// The built demo on a terminal that cannot keep up: a pseudo-terminal whose other end this test
// reads slowly, as a slow link would. The demo does not wait for it (a frame the terminal has no
// room for replaces the one waiting), so Escape still takes effect at once, and at the end the
// terminal gets its modes back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "support/processes.h"
#include "terminal/pty_demo.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// The end of the terminal: what the demo wrote, read at `bytesPerSecond` at most.
class SlowReader {
  public:
    SlowReader(int master, int bytesPerSecond) : master_(master) {
        thread_ = std::thread([this, bytesPerSecond] {
            char buffer[1024];
            const auto pause =
                std::chrono::microseconds(1000000LL * sizeof buffer / bytesPerSecond);
            while (!stop_) {
                pollfd in{master_, POLLIN, 0};
                if (poll(&in, 1, 20) <= 0) {
                    continue;
                }
                const ssize_t got = read(master_, buffer, sizeof buffer);
                if (got <= 0) {
                    break; // the demo's end of the terminal is closed
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.append(buffer, std::size_t(got));
                }
                std::this_thread::sleep_for(pause);
            }
        });
    }
    ~SlowReader() {
        stop_ = true;
        thread_.join();
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

  private:
    int master_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

TEST(SlowTerminal, KeysTakeEffectWhileTheTerminalIsBehindAndTheEndRestoresIt) {
    termios modes{};
    int master = -1;
    const pid_t demo = StartDemoOnPty(160, 50, master);
    ASSERT_GE(demo, 0) << "no pseudo-terminal: " << std::strerror(errno);
    ASSERT_EQ(tcgetattr(master, &modes), 0);
    const termios before = modes;
    {
        // 5 kB a second: a fifth of one of the demo's frames, where it draws a hundred.
        SlowReader terminal(master, 5000);
        ASSERT_TRUE(WaitUntil(
            [&] { return terminal.Received().find("DirectX Demo") != std::string::npos; }, 30s))
            << "no window";
        std::this_thread::sleep_for(1s); // long enough for the frames to pile up, were they kept
        ASSERT_EQ(write(master, "\x1b", 1), 1);
        const auto pressed = std::chrono::steady_clock::now();
        const ExitStatus status = WaitForExit(demo, 30s);
        const auto took = std::chrono::steady_clock::now() - pressed;
        ASSERT_TRUE(status.exited) << "still running after Escape";
        EXPECT_EQ(status.code, 0);
        // The wait for Escape's sequence, a frame, and the end's writes of what was left (at
        // most a second); a frame alone takes the terminal 20 s.
        EXPECT_LT(took, 5s) << "Escape waited for the terminal to catch up";
        // What the terminal got last gives it back.
        WaitUntil([&] { return terminal.Received().ends_with("\x1b[?1049l"); }, 10s);
        const std::string received = terminal.Received();
        EXPECT_TRUE(received.ends_with("\x1b[?25h\x1b[?1049l"))
            << "the end: "
            << received.substr(received.size() - std::min<std::size_t>(40, received.size()));
    }
    ASSERT_EQ(tcgetattr(master, &modes), 0);
    EXPECT_EQ(modes.c_lflag, before.c_lflag) << "the line discipline's modes";
    EXPECT_EQ(modes.c_iflag, before.c_iflag);
    EXPECT_EQ(modes.c_oflag, before.c_oflag);
    close(master);
}

} // namespace
} // namespace demo_test
