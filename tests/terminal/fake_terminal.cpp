/*
 * Plays a terminal at the master end of a pseudo-terminal: one thread reads the demo's output into
 * a backlog, moves it at the set rate into the received text, looks for questions there and writes
 * the answers back. The test calls the other methods meanwhile, so the received text and the
 * recorded offsets are shared under one mutex. Offsets count bytes from the start of the demo's
 * output, so they can be compared with the ranges FramesIn() finds in a copy of it.
 */
#include "terminal/fake_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "terminal_query.h"

namespace demo_test {
namespace {

constexpr char kAttributesQuestion[] = "\x1b[c";
constexpr std::size_t kQuestionLength = sizeof kAttributesQuestion - 1;

} // namespace

FakeTerminal::FakeTerminal(int master, long bytesPerSecond, bool farKitty) : master_(master) {
    // The questions a terminal answers, and how one that knows synchronized output and draws a
    // block one column wide answers them.
    questions_ = {{"\x1b[6n", "\x1b[2;2R"},
                  {"\x1b[?2026$p", "\x1b[?2026;2$y"},
                  {"\x1b[5n", "\x1b[0n"},
                  {kAttributesQuestion, "\x1b[?62;22c"}};
    if (farKitty) {
        using standin::terminal::kittyDirectProbe;
        using standin::terminal::kittySharedProbe;
        const std::string direct = std::to_string(kittyDirectProbe);
        const std::string shared = std::to_string(kittySharedProbe);
        // Matched only through the comma, which keeps an id from matching a longer one that begins
        // with the same digits.
        questions_.push_back({"\x1b_Gi=" + direct + ",", "\x1b_Gi=" + direct + ";OK\x1b\\"});
        questions_.push_back(
            {"\x1b_Gi=" + shared + ",", "\x1b_Gi=" + shared + ";EBADF:Failed to open file\x1b\\"});
        questions_.push_back({"\x1b[16t", "\x1b[6;20;10t"});
    }
    // Started last, since Run() reads questions_ without the lock: the table must not change from
    // here on.
    thread_ = std::thread([this, bytesPerSecond] { Run(bytesPerSecond); });
}

// Run() looks at stop_ once a round, so the join may wait out a poll of 20 ms. What the link still
// holds is dropped, and master_ is left open.
FakeTerminal::~FakeTerminal() {
    stop_ = true;
    thread_.join();
}

void FakeTerminal::Run(long bytesPerSecond) {
    using Clock = std::chrono::steady_clock;
    std::vector<char> buffer(65536);
    // What the link holds: all the demo wrote that the terminal has not taken yet. The link
    // takes everything at once, as sshd's buffers do, so that only the answers can hold the
    // demo back.
    std::string link;
    bool demoGone = false;
    const Clock::time_point start = Clock::now();
    // After the demo has gone the loop goes on until the link is drained, so a slow link still
    // delivers the last bytes.
    while (!stop_ && !(demoGone && link.empty())) {
        pollfd in{master_, POLLIN, 0};
        const int ready = demoGone ? 0 : poll(&in, 1, link.empty() ? 20 : 1);
        if (ready > 0) {
            const ssize_t got = read(master_, buffer.data(), buffer.size());
            if (got > 0) {
                link.append(buffer.data(), std::size_t(got));
            } else {
                demoGone = true; // the demo's end is closed
            }
        }
        std::size_t taking = link.size();
        if (bytesPerSecond > 0) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            // The allowance runs from the start, idle time included: at 100000 bytes a second, 50
            // ms allow 5000 bytes, so with 4800 received 200 more may be taken.
            const std::size_t allowed = std::size_t(elapsed.count() * bytesPerSecond / 1000000);
            std::lock_guard<std::mutex> lock(mutex_);
            taking = std::min(taking, allowed > received_.size() ? allowed - received_.size() : 0);
        }
        if (taking == 0) {
            if (demoGone) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the link's rate
            }
            continue;
        }
        std::string answers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(link, 0, taking);
            link.erase(0, taking);
            const std::size_t total = received_.size();
            // Taken plus still held: with 300 bytes received and 200 left in the link, 500.
            const std::size_t arrived = total + link.size();
            // The questions in what came, answered in turn as far as they have come whole.
            for (std::size_t at = received_.find('\x1b', scanned_); at != std::string::npos;
                 at = received_.find('\x1b', at + 1)) {
                const std::string_view rest = std::string_view(received_).substr(at);
                bool cutOff = false;
                for (const Question& q : questions_) {
                    if (rest.starts_with(q.question) && answering_) {
                        answers += q.answer;
                        if (q.question == kAttributesQuestion) {
                            answeredAt_.push_back(arrived);
                        }
                    }
                    // A text ending in "\x1b[" may be the start of a question, so scanned_ stays
                    // at that escape and the next round tries it again with more bytes.
                    cutOff = cutOff || (rest.size() < q.question.size() &&
                                        std::string_view(q.question).starts_with(rest));
                }
                if (cutOff) {
                    scanned_ = at;
                    break;
                }
                scanned_ = at + 1;
            }
            if (received_.find('\x1b', scanned_) == std::string::npos) {
                scanned_ = total;
            }
        }
        // Written after the lock is released, so a write that blocks does not hold up the test's
        // calls.
        if (!answers.empty() && !demoGone) {
            [[maybe_unused]] ssize_t ignored = write(master_, answers.data(), answers.size());
        }
    }
}

void FakeTerminal::Type(const std::string& bytes) {
    {
        // Noted before the bytes are written, so whatever the demo sends in response lies at or
        // after typedAt_.
        std::lock_guard<std::mutex> lock(mutex_);
        typedAt_ = received_.size();
    }
    [[maybe_unused]] ssize_t ignored = write(master_, bytes.data(), bytes.size());
}

std::string FakeTerminal::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<std::size_t> FakeTerminal::AnsweredAt() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answeredAt_;
}

std::size_t FakeTerminal::TypedAt() {
    std::lock_guard<std::mutex> lock(mutex_);
    return typedAt_;
}

// Counts the answered ones, so it stands still after StopAnswering().
std::size_t FakeTerminal::Questions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answeredAt_.size();
}

// Neighbouring frames share a boundary: "\x1b[cAB\x1b[cC\x1b[c" gives 3 to 8 and 8 to 12. Bytes
// after the last question belong to no frame, and fewer than two questions give none.
std::vector<SentFrame> FramesIn(const std::string& received) {
    std::vector<SentFrame> frames;
    std::size_t at = received.find(kAttributesQuestion);
    while (at != std::string::npos) {
        const std::size_t begin = at + kQuestionLength;
        const std::size_t next = received.find(kAttributesQuestion, begin);
        if (next == std::string::npos) {
            break;
        }
        frames.push_back({begin, next + kQuestionLength});
        at = next;
    }
    return frames;
}

} // namespace demo_test
