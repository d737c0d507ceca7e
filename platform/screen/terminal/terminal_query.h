// What the screen asks the terminal as it starts, and the answers: whether it takes
// synchronized output (DECRQM of mode 2026), and how many columns it gives a block character
// (the cursor's position after one, CPR). The device attributes (DA1), which every terminal
// answers, come last and end the wait; a terminal that answers nothing is waited for no longer
// than a short while, and answers that come later are dropped by the input decoder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin::terminal {

// The questions: a block character at the start of the second row, where the cursor's
// position cannot be read as a key, then the three queries.
std::string terminalQuestions();

// Whether the answer to the last question, the device attributes, is among `arrived`.
bool allAnswered(std::string_view arrived);

struct TerminalAnswers {
    bool synchronizedOutput = false; // mode 2026 is known, set or reset
    std::optional<int> blockColumns; // the columns the block character took, where told
};

// Takes the answers out of `arrived`, leaving what else came (keys typed meanwhile) in order.
TerminalAnswers takeAnswers(std::string& arrived);

} // namespace standin::terminal
