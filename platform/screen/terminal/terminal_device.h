// The terminal the screen draws on: raw input, the alternate screen, a hidden cursor and focus
// reports while it is open, all undone on every way out (the end of the program, a close
// signal, a crash signal or a failed assertion), leaving a cleared screen with the cursor at the
// top left; output that never blocks the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace standin::terminal {

class TerminalDevice {
  public:
    // Takes over the terminal on standard input and output; null, with the reason in `whyNot`,
    // when they are no terminals or it cannot be taken (then nothing of it has changed).
    static std::unique_ptr<TerminalDevice> open(std::string& whyNot);
    // Whether standard input and output are terminals that take control sequences; `whyNot`
    // says why not.
    static bool available(std::string& whyNot);
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // The terminal's size in character cells; false when it cannot be read.
    bool size(int& columns, int& rows) const;

    // Sends `questions` and collects what arrives until `answered` accepts it or `timeoutMs`
    // has passed; what arrived, answers and anything typed meanwhile.
    std::string ask(std::string_view questions,
                    const std::function<bool(std::string_view)>& answered, int timeoutMs);
    // Whether frames are wrapped in synchronized output, so that a frame cut off at the end is
    // ended too.
    void setSynchronizedOutput(bool on);

    // Output. A frame goes out in one write; what the terminal does not take at once waits, and
    // no new frame should be sent before it has gone.
    bool busy() const { return !unsent_.empty(); }
    // Takes `bytes`; where nothing waits, by swapping buffers, so that `bytes` is left empty
    // with the room of the buffer that went before it.
    void send(std::string&& bytes);
    // Sends more of what waits, without blocking.
    void flush();

    // Input: the bytes that have arrived, without blocking (empty when none).
    std::string read();

    // What signals have asked for since the last call.
    struct Signals {
        bool close = false;  // SIGINT, SIGTERM or SIGHUP, or the end of input
        bool resize = false; // SIGWINCH
        bool redraw = false; // continued after a stop: the terminal shows none of the frame
    };
    Signals takeSignals();

    // Blocks until input, a signal or room for waiting output is there, or `timeoutMs` has
    // passed (negative: no limit).
    void wait(int timeoutMs);

  private:
    TerminalDevice() = default;

    // The steps of taking the terminal over, each undone by the destructor only once done.
    int input_ = -1;
    int output_ = -1;   // the terminal, opened again without blocking where it can be
    int wakeRead_ = -1; // the signals' pipe
    int wakeWrite_ = -1;
    bool signalsHandled_ = false;
    bool terminalHeld_ = false; // raw mode and the alternate screen

    std::string unsent_;
    bool gone_ = false; // the terminal hung up: nothing more is written
    bool inputGone_ = false;
    bool hangUpReported_ = false;
};

} // namespace standin::terminal
