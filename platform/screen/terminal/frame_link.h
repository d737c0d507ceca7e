// The frames on their way to the terminal, paced by what the terminal has taken: a frame, once
// begun, is written whole before the next one begins, and each ends with a question (the device
// attributes, DA1) whose answer says that the terminal has read it. A new frame begins only when
// the answer to the frame before the last one has come: at most one frame waits unread behind
// the one being written, however much the link between (ssh, a multiplexer) would buffer. The
// frames are bytes of any kind: cells or images.
//
// A terminal that has answered nothing a while after the first question is taken for one that
// never answers, and its frames go as fast as it takes them. Where the answers stop coming for
// a while, or may have been read by someone else, the terminal is asked its status (DSR), whose
// answer comes after everything sent before it has been read: lost answers no longer hold the
// frames back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace standin::terminal {

class FrameLink {
  public:
    // Writes at most `size` bytes at `data` without blocking; how many it took, or -1 when the
    // terminal has gone.
    using Writer = std::function<long(const char* data, std::size_t size)>;

    // The question that follows every frame, and the status question.
    static constexpr std::string_view question = "\x1b[c";
    static constexpr std::string_view statusQuestion = "\x1b[5n";
    // How long a terminal that has answered nothing is waited for, and how long answers may stop
    // while frames wait for them before the status is asked, in milliseconds.
    static constexpr std::uint32_t patience = 1000;
    static constexpr std::uint32_t stall = 2000;

    // `answered`: the terminal has answered the question asked at the start, at `now`
    // (milliseconds); otherwise that question is counted as not answered yet.
    FrameLink(bool answered, std::uint32_t now);

    // Whether a new frame may begin at `now`: nothing sent is still to be written, and the frame
    // before the last one has been answered (or the terminal never answers).
    bool mayBegin(std::uint32_t now) const;
    // Whether bytes are still to be written.
    bool writing() const { return done_ < bytes_.size(); }
    // Whether part of a frame has been written and the rest not: the terminal may be inside a
    // control sequence, or a synchronized frame.
    bool cutOff() const { return writing() && done_ > 0; }
    // Begins a frame at `now`: takes `frame`'s bytes, leaving `frame` empty with the room of the
    // frame before (so that a steady stream of frames allocates nothing), and writes what it can.
    void begin(std::string& frame, const Writer& write, std::uint32_t now);
    // Writes what the terminal takes now.
    void write(const Writer& write);

    // The terminal answered the question after a frame, at `now`.
    void answered(std::uint32_t now);
    // Whether a frame that waits for answers should ask the terminal's status at `now`, and
    // asking it.
    bool shouldAskStatus(std::uint32_t now) const;
    void askStatus(const Writer& write, std::uint32_t now);
    // The terminal reported its status (CSI 0 n): it has read all that came before.
    void statusReported(std::uint32_t now);
    // Every answer still to come has come (read by someone else than the screen).
    void allAnswered(std::uint32_t now);
    // When a frame that waits to begin should be looked at again (to begin without answers, or
    // to ask the status); none where it only waits for an answer.
    std::optional<std::uint32_t> wakeAt() const;

    // Questions asked after frames and not answered yet.
    int unanswered() const { return asked_ - answers_; }
    // Answers still to come at `now`: those and the status's, from a terminal that answers or
    // may still answer (within the patience).
    int answersToCome(std::uint32_t now) const;
    // Whether the terminal has answered any question.
    bool answersKnown() const { return answersKnown_; }
    // The terminal was taken again after a stop that others may have used it in (SIGSTOP): the
    // answers on their way may have been read by the shell, so where any are still to come its
    // status is asked, whose answer follows them.
    void resynchronize(const Writer& write, std::uint32_t now);

    // Gives up the rest of what is being written; whether part of it had gone, so that the
    // terminal may be inside a control sequence or a synchronized frame.
    bool abandon();

  private:
    std::string bytes_;    // what is being written: a frame with its question, or the status one
    std::size_t done_ = 0; // bytes of it written
    bool answersKnown_;
    bool gone_ = false;            // the terminal hung up: nothing waits for it
    bool statusAsked_ = false;     // and not reported yet
    std::uint32_t firstAsked_ = 0; // when the question at the start was asked
    std::uint32_t progress_ = 0;   // when a frame began or an answer came last
    int asked_ = 0;
    int answers_ = 0;
    int askedBeforeStatus_ = 0;
};

} // namespace standin::terminal
