// Which colours to send: decided from what the terminal says of itself when asked, then from
// what the environment and the terminal's description say about it, in a fixed order, with the
// user's word first.
#pragma once

#include <optional>
#include <string>

#include "colour.h"
#include "terminal_query.h"

namespace standin::terminal {

// The environment variable with which the user names the colours to send: 24bit (or
// truecolor), 256 or 16.
constexpr char colourOverrideVariable[] = "DEMO_TERMINAL_COLOURS";

// What the terminal's terminfo entry says about colour.
struct TerminfoColours {
    int colours = -1;       // "colors"; -1 where the entry does not say
    bool directRgb = false; // the "RGB" or "Tc" flag: 24-bit colour sequences
};

// What is known of the terminal; an empty string for a variable that is not set.
struct ColourEvidence {
    std::string override;                    // DEMO_TERMINAL_COLOURS
    std::string colorterm;                   // COLORTERM
    std::string term;                        // TERM
    std::string screenWindow;                // STY: inside GNU screen
    std::string tmux;                        // TMUX: inside tmux
    std::string xtermVersion;                // XTERM_VERSION: xterm itself
    std::optional<TerminfoColours> terminfo; // none where TERM has no entry
    ColourAnswers answers;                   // what the terminal said when asked
};

// Whether the terminal is asked of its colours: not the Linux console, which prints what it
// does not know and whose colours are known.
bool asksColours(const ColourEvidence& evidence);

struct ColourChoice {
    ColourMode mode = ColourMode::Palette256;
    std::string reason;  // what decided it, for --verbose
    std::string warning; // an override that could not be read, else empty
};

ColourChoice chooseColourMode(const ColourEvidence& evidence);

// The name of a colour mode, for messages: "24-bit", "256", "16", "the Linux console's 16".
const char* colourModeName(ColourMode mode);

// The evidence of this process's environment and of TERM's terminfo entry.
ColourEvidence gatherColourEvidence();

} // namespace standin::terminal
