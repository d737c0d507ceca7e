// The terminal the screen draws on: raw input, the alternate screen, a hidden cursor and focus
// reports while it is held, all undone on every way out (the end of the program, a close
// signal, a crash signal or a failed assertion), leaving a cleared screen with the cursor at the
// top left; given back while the program is stopped and taken again when it continues; output
// that never blocks the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace standin::terminal {

class TerminalDevice {
  public:
    // Opens the terminal on standard input and output, changing nothing of it yet; null, with
    // the reason in `whyNot`, when they are no terminals or it cannot be opened.
    static std::unique_ptr<TerminalDevice> open(std::string& whyNot);
    // Whether standard input and output are terminals that take control sequences; `whyNot`
    // says why not.
    static bool available(std::string& whyNot);
    // Gives the terminal back as it was at open(), with the close, stop and crash signals held
    // meanwhile, releases the signal handlers, and drops what those signals asked of the
    // program that is ending: a key pressed during the end (Ctrl+C, Ctrl+Z, Ctrl+\ once the
    // terminal is back in its own modes) changes nothing.
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Takes the terminal over: raw modes, the alternate screen, the signal handlers.
    void take();
    // Whether the screen shows the program's frames now: taken, and not given back.
    bool held() const;

    // The terminal's size in character cells, and in pixels where it tells them (0 where not);
    // false when it cannot be read.
    bool size(int& columns, int& rows, int* pixelWidth = nullptr, int* pixelHeight = nullptr) const;

    // Sends `questions` and collects what arrives until `answered` accepts it or `timeoutMs`
    // has passed; what arrived, answers and anything typed meanwhile.
    std::string ask(std::string_view questions,
                    const std::function<bool(std::string_view)>& answered, int timeoutMs);
    // Whether frames are wrapped in synchronized output, so that a frame cut off at the end is
    // ended too.
    void setSynchronizedOutput(bool on);

    // Writes at most `size` bytes without blocking; how many went, or -1 once the terminal has
    // gone (hung up).
    long write(const char* data, std::size_t size);
    // Whether part of a control sequence or of a synchronized frame has gone and the rest not.
    void setCutOff(bool cutOff);
    // What undoes what the screen shows besides its cells (its images, their modes), sent
    // whenever the terminal is given back, before the rest; at most `mostUndoBytes`.
    static constexpr std::size_t mostUndoBytes = 512;
    void setUndo(std::string_view bytes);
    // How many answers to the screen's questions are still to come, and whether the terminal
    // answers questions (the device attributes) at all: the terminal is given back only once
    // they have come, and the answer to one more asked after the screen is put back (or a while
    // has passed), so that none reaches the shell and nothing more comes from the terminal.
    void setAnswersToCome(int answers, bool answering);
    // Input: the bytes that have arrived, without blocking (empty when none).
    std::string read();

    // What signals have asked for since the last call.
    struct Signals {
        bool close = false;     // SIGINT, SIGTERM, SIGHUP or SIGQUIT, or the end of input
        bool resize = false;    // SIGWINCH
        bool stop = false;      // SIGTSTP: to be stopped with the terminal given back
        bool continued = false; // SIGCONT: the terminal may have been used by others meanwhile
    };
    Signals takeSignals();

    // Blocks until a signal, input (unless `forInput` is false), or room for output when
    // `forOutput`, or until `timeoutMs` has passed (negative: no limit); whether a signal or
    // input woke it.
    bool wait(int timeoutMs, bool forOutput, bool forInput = true);

    // Job control. The screen as the shell left it: the main screen, the cursor, normal modes.
    // The answers still to come are read first; whether they all came.
    bool giveBack();
    // Stops the process as a stop key would (its whole process group); returns once it is
    // continued.
    void stopProcess();
    // Takes the terminal again after giveBack() or a stop it did not see (SIGSTOP), where the
    // program is in the terminal's foreground; false where it is not (the shell ran it in the
    // background): then the terminal stays the shell's until the next SIGCONT.
    bool takeAgain();

    // The end. From here on close, stop and crash signals wait until the destructor has given
    // the terminal back.
    void holdSignals();

  private:
    TerminalDevice() = default;

    int input_ = -1;
    int output_ = -1;   // the terminal, opened again without blocking where it can be
    int wakeRead_ = -1; // the signals' pipe
    int wakeWrite_ = -1;
    bool signalsHandled_ = false;
    bool signalsHeld_ = false;

    bool gone_ = false; // the terminal hung up: nothing more is written
    bool inputGone_ = false;
    bool hangUpReported_ = false;
};

} // namespace standin::terminal
