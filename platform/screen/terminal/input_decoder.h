// The bytes a terminal sends for keys and focus changes, turned into virtual keys: a lone
// Escape told from the start of an escape sequence by a short wait, Escape before a key as that
// key with Alt held, and so is a key sent with its eighth bit set (in UTF-8 or as one byte).
// The answers to the device-attributes and status questions, which pace the frames, are
// reported, and so are the errors kitty reports of the images it was sent; answers to the other
// questions that arrive late are dropped, never taken as keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin::terminal {

struct TerminalInput {
    enum Kind {
        Key,              // virtualKey, alt
        FocusIn,          // the terminal gained the focus
        FocusOut,         // it lost it
        Interrupt,        // Ctrl+C or Ctrl+\ (the keys of SIGINT and SIGQUIT)
        Suspend,          // Ctrl+Z (the key of SIGTSTP)
        DeviceAttributes, // the terminal's answer to the device-attributes question (DA1)
        StatusReport,     // its answer to the status question (DSR: CSI 0 n)
        ImageError,       // kitty could not show image `image`: `text` says why
    };
    TerminalInput() = default;
    TerminalInput(Kind kind, int virtualKey = 0, bool alt = false)
        : kind(kind), virtualKey(virtualKey), alt(alt) {}

    Kind kind = Key;
    int virtualKey = 0;
    bool alt = false;
    unsigned image = 0;
    std::string text;

    bool operator==(const TerminalInput&) const = default;
};

class InputDecoder {
  public:
    // How long a lone Escape waits for the rest of a sequence, in milliseconds.
    static constexpr std::uint32_t escapeWait = 40;

    // Takes bytes that arrived at `now` (milliseconds) and appends what they complete.
    void feed(std::string_view bytes, std::uint32_t now, std::vector<TerminalInput>& out);
    // Once the wait for a sequence's rest is over at `now`, takes what has come for what it is.
    void expire(std::uint32_t now, std::vector<TerminalInput>& out);
    // When an unfinished sequence stops waiting; none when nothing waits.
    std::optional<std::uint32_t> deadline() const;

  private:
    // How a piece of input at the front of what is pending was taken: the bytes it used, or
    // none while it waits for more.
    using Taken = std::optional<std::size_t>;

    // Decodes what is complete (everything when `final`); returns how many bytes it took.
    std::size_t decode(bool final, std::vector<TerminalInput>& out);
    // The rest of a control sequence too long for any key.
    std::size_t skipLongSequence(std::string_view in);
    // The rest of an answer that was too long, or cut off by the wait for it: up to its end (BEL
    // or ST), or none while its end may be an Escape still to be followed.
    Taken skipAnswerRest(std::string_view in, bool final);
    // What begins with ESC P, ESC ] or ESC _: an answer's control string, dropped (but for an
    // image's error), or a key with Alt.
    Taken decodeControlString(std::string_view in, bool final, std::vector<TerminalInput>& out);
    // A byte of 0x80 or more: a character in UTF-8, or a key with its eighth bit set.
    Taken decodeBeyondAscii(std::string_view in, bool final, std::vector<TerminalInput>& out);
    // What begins with Escape: a CSI or SS3 sequence, or a key with Alt.
    Taken decodeEscape(std::string_view in, bool final, std::vector<TerminalInput>& out);
    Taken decodeCsi(std::string_view in, bool final, std::vector<TerminalInput>& out);
    Taken decodeSs3(std::string_view in, bool final, std::vector<TerminalInput>& out);

    std::string pending_;
    std::uint32_t since_ = 0; // when the unfinished sequence began to wait
    bool skipping_ = false;   // inside a control sequence too long for any key
    // Inside the rest of an answer, of which at most this many bytes more are dropped: an answer
    // that never ends does not swallow the keys after it.
    std::size_t answerLeft_ = 0;
    bool backslashLate_ = false; // an answer's rest ended in an Escape alone: ST's first half
};

} // namespace standin::terminal
