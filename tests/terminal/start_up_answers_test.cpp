// The built demo on a terminal that answers its start-up questions as a table of terminals do:
// synchronized output only where the terminal said it knows it, ASCII where it draws a block
// two columns wide, no answer ever echoed to the screen or taken as a key, also when the answers
// come late, are garbage or never come.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "support/processes.h"
#include "terminal/pty_demo.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// The terminal's end of a pseudo-terminal: reads all the demo writes and, once the demo has
// drawn its window (`late`) or at once, answers its start-up questions with `answers`; after
// those, where it gave any, it answers each device-attributes question after a frame as every
// terminal does.
class AnsweringTerminal {
  public:
    AnsweringTerminal(int master, std::string answers, bool late)
        : master_(master), answers_(std::move(answers)) {
        thread_ = std::thread([this, late] {
            char buffer[65536];
            bool answered = answers_.empty();
            std::size_t frameQuestionsAnswered = 0;
            while (!stop_) {
                pollfd in{master_, POLLIN, 0};
                if (poll(&in, 1, 20) > 0) {
                    const ssize_t got = read(master_, buffer, sizeof buffer);
                    if (got <= 0) {
                        break;
                    }
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.append(buffer, std::size_t(got));
                }
                const std::string seen = Received();
                const std::size_t questions = Count(seen, "\x1b[c");
                const bool drawn = seen.find("DirectX Demo") != std::string::npos;
                if (!answered && questions > 0 && (!late || drawn)) {
                    answered = write(master_, answers_.data(), answers_.size()) ==
                               ssize_t(answers_.size());
                    answeredAt_ = seen.size();
                    frameQuestionsAnswered = 1; // the question asked at the start
                }
                for (; answered && !answers_.empty() && frameQuestionsAnswered < questions;
                     ++frameQuestionsAnswered) {
                    constexpr char attributes[] = "\x1b[?62c";
                    if (write(master_, attributes, sizeof attributes - 1) < 0) {
                        break;
                    }
                }
            }
        });
    }
    ~AnsweringTerminal() {
        stop_ = true;
        thread_.join();
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // How much the demo had written when the answers went; 0 before.
    std::size_t AnsweredAt() const { return answeredAt_; }

  private:
    int master_;
    std::string answers_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> answeredAt_{0};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

struct AnswerCase {
    const char* name;
    std::string answers;
    bool late;
    bool synchronized; // frames wrapped in CSI ? 2026 h ... l
    bool ascii;        // the frame drawn in ASCII
};

class StartUpAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(StartUpAnswers, DecideTheFramesAndNeverReachTheScreenOrTheKeys) {
    const AnswerCase& c = GetParam();
    int master = -1;
    const pid_t demo = StartDemoOnPty(100, 30, master);
    ASSERT_GE(demo, 0) << "no pseudo-terminal: " << std::strerror(errno);
    {
        AnsweringTerminal terminal(master, c.answers, c.late);
        const char* title = c.ascii ? "+- DirectX Demo" : "\u250C\u2500 DirectX Demo";
        ASSERT_TRUE(
            WaitUntil([&] { return terminal.Received().find(title) != std::string::npos; }, 30s))
            << "no window framed in " << (c.ascii ? "ASCII" : "box-drawing characters");
        if (c.late) {
            ASSERT_TRUE(WaitUntil([&] { return terminal.AnsweredAt() > 0; }, 30s));
            // A frame drawn after the answers came: they were read, or dropped, by then.
            const std::size_t before = terminal.Received().size();
            ASSERT_TRUE(WaitUntil([&] { return terminal.Received().size() > before + 1000; }, 30s))
                << "no frames after the late answers";
        }
        const std::string received = terminal.Received();
        EXPECT_EQ(received.find("\x1b[?2026h") != std::string::npos, c.synchronized)
            << "synchronized output " << (c.synchronized ? "not " : "") << "used";
        for (const char* echo : {"?2026;", "?62", "?1;2c", "[2;2R", "[2;3R"}) {
            EXPECT_EQ(received.find(echo), std::string::npos) << "an answer was echoed: " << echo;
        }
        EXPECT_FALSE(ExitCodeIfEnded(demo).has_value()) << "the answers ended the demo";
        ASSERT_EQ(write(master, "\x1b", 1), 1);
        const ExitStatus status = WaitForExit(demo, 30s);
        ASSERT_TRUE(status.exited) << "still running after Escape";
        EXPECT_EQ(status.code, 0);
    }
    close(master);
}

INSTANTIATE_TEST_SUITE_P(
    , StartUpAnswers,
    ::testing::Values(
        AnswerCase{"Synchronized", "\x1b[2;2R\x1b[?2026;2$y\x1b[?62;22c", false, true, false},
        AnswerCase{"ModeUnknown", "\x1b[2;2R\x1b[?2026;0$y\x1b[?62;22c", false, false, false},
        AnswerCase{"AttributesOnly", "\x1b[2;2R\x1b[?1;2c", false, false, false},
        AnswerCase{"Nothing", "", false, false, false},
        AnswerCase{"WideBlock", "\x1b[2;3R\x1b[?62c", false, false, true},
        AnswerCase{"LateAndGarbage", "\x1b[2;3R\x1b[?2026;2$y\x1b[?62c\x1b[\x01\x1bP1$r", true,
                   false, false},
        AnswerCase{"CutOff", "\x1b[2;2R\x1b[?20", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace demo_test
