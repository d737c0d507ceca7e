// The terminal's end of a pseudo-terminal, played by a thread of the test: it takes what the
// demo writes, at once or at a link's rate, with a link between that holds all the demo wrote
// meanwhile (as sshd's buffers would); answers the questions a terminal answers as it takes them
// (the cursor's position, synchronized output known, the device attributes), and keeps what it
// took, where each answer went, and what was typed when.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace demo_test {

class FakeTerminal {
  public:
    // Takes what comes on `master` at most `bytesPerSecond` (0: at once); where `farKitty`,
    // answers as kitty over ssh does besides: its graphics query OK, the one of shared memory
    // not (there is none in common), and a cell of 10x20 pixels.
    FakeTerminal(int master, long bytesPerSecond, bool farKitty = false);
    ~FakeTerminal();
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    // Types `bytes`; what had been read by then is kept with them.
    void Type(const std::string& bytes);
    // From now on no question is answered: the demo can send no more than the frames its pacing
    // lets go without answers.
    void StopAnswering() { answering_ = false; }

    std::string Received();
    // How much the demo had written (the terminal had taken and the link held) when each
    // device-attributes question was answered, in the order asked (the question at the start
    // first): a byte written after the answer to a question comes after that much.
    std::vector<std::size_t> AnsweredAt();
    // How much the terminal had taken when Type() was called last.
    std::size_t TypedAt();
    // The device-attributes questions read so far.
    std::size_t Questions();

  private:
    void Run(long bytesPerSecond);

    struct Question {
        std::string question;
        std::string answer;
    };
    std::vector<Question> questions_;

    int master_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> answering_{true};
    std::mutex mutex_;
    std::string received_;
    std::vector<std::size_t> answeredAt_;
    std::size_t typedAt_ = 0;
    std::size_t scanned_ = 0; // where the questions are still to be looked for
    std::thread thread_;
};

// Where the frames lie in what a demo sent to a FakeTerminal: each frame runs from the end of
// the question before it (the question at the start, for the first) through its own question.
struct SentFrame {
    std::size_t begin = 0;
    std::size_t end = 0; // after its question
};
std::vector<SentFrame> FramesIn(const std::string& received);

} // namespace demo_test
