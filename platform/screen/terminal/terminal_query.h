// What the screen asks the terminal as it starts, and the answers: how many columns it gives a
// block character (the cursor's position after one, CPR), which colours it takes (XTGETTCAP's
// RGB, setrgbf and colors; a 24-bit colour set and read back with DECRQSS; palette entry 255
// with OSC 4), and whether it takes synchronized output (DECRQM of mode 2026). The device
// attributes (DA1), which every terminal answers, come last and end the wait; a terminal that
// answers nothing is waited for no longer than a short while, and answers that come later are
// dropped by the input decoder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin::terminal {

// The questions: a block character at the start of the second row, where the cursor's
// position cannot be read as a key, then the queries; those of colour where `askColours` (not
// of a terminal that would print what it does not know, as the Linux console does).
std::string terminalQuestions(bool askColours);

// Whether the answer to the last question, the device attributes, is among `arrived`.
bool allAnswered(std::string_view arrived);

// What the terminal said of its colours.
struct ColourAnswers {
    // It takes 24-bit colour: XTGETTCAP knows RGB or setrgbf, or DECRQSS reads the 24-bit
    // colour back as one (or, as mlterm does, keeps it and reports none).
    bool direct = false;
    // DECRQSS reads the 24-bit colour back as a palette entry: the terminal rounds it to one.
    bool rounded = false;
    std::optional<int> colours; // XTGETTCAP's colors
    bool entry255 = false;      // OSC 4 told palette entry 255: the palette has 256
};

struct TerminalAnswers {
    bool synchronizedOutput = false; // mode 2026 is known, set or reset
    std::optional<int> blockColumns; // the columns the block character took, where told
    ColourAnswers colours;
};

// Takes the answers out of `arrived`, leaving what else came (keys typed meanwhile) in order.
TerminalAnswers takeAnswers(std::string& arrived);

} // namespace standin::terminal
