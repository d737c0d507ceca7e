// The choice of colour mode. In order: the user's override; what the terminal answered (24-bit
// where it takes 24-bit colour, 256 where it rounds a 24-bit colour to its palette or has 256
// entries, unless the environment below says 24-bit, and 16 where it has fewer); GNU screen
// (STY, or a TERM of screen outside tmux), which cannot parse 24-bit colour sequences whatever
// the terminal around it can, gets 256; COLORTERM truecolor or 24bit; the terminfo entry's RGB
// or Tc flag; 256 colours where the entry says so, inside tmux (which always takes them) and in
// xterm (which always has them, whatever TERM says); 16 where the entry says fewer, or TERM is
// the Linux console (whose 16 are its own); 256 otherwise.
#include "colour_mode.h"

#include <cstdlib>

#if STANDIN_HAVE_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace standin::terminal {
namespace {

// An unset variable and one set to nothing both come back empty, so the tests on the evidence need
// only ask for emptiness.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Searching backwards from position 0 can match only at the start, so "screen-256color" passes for
// "screen" and "tmux-screen" does not.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Gives nothing for an empty or unknown TERM, or in a build without terminfo; chooseColourMode
// then goes by the variables alone.
std::optional<TerminfoColours> readTerminfo(const std::string& term) {
#if STANDIN_HAVE_TERMINFO
    if (term.empty()) {
        return std::nullopt;
    }
    // setupterm makes the entry it loads the process's current terminal, so the one in use is kept
    // here and put back below.
    TERMINAL* before = cur_term;
    int error = 0;
    // With a place for the error code, setupterm returns on failure; given a null pointer it would
    // print a message and exit.
    if (setupterm(term.c_str(), -1, &error) != OK) {
        return std::nullopt;
    }
    TerminfoColours colours;
    colours.colours = tigetnum(const_cast<char*>("colors"));
    // tigetnum answers -1 for an absent number and -2 for a name that is no number; both become
    // -1.
    if (colours.colours < 0) {
        colours.colours = -1;
    }
    // tigetflag answers -1 for a name that is no flag, which would count as true without the
    // comparison.
    colours.directRgb =
        tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
    // The old terminal becomes current first, so that the entry freed next is no longer the one
    // cur_term points to.
    TERMINAL* read = set_curterm(before);
    del_curterm(read);
    return colours;
#else
    (void)term;
    return std::nullopt;
#endif
}

} // namespace

ColourChoice chooseColourMode(const ColourEvidence& e) {
    ColourChoice choice;
    // The 16 colours as the terminal takes them: the Linux console has bright foregrounds by
    // bold alone, and no bright backgrounds.
    const ColourMode sixteen = e.term == "linux" ? ColourMode::LinuxConsole : ColourMode::Palette16;
    if (!e.override.empty()) {
        if (e.override == "24bit" || e.override == "truecolor") {
            return {ColourMode::TrueColour, std::string(colourOverrideVariable) + " asks for it",
                    ""};
        }
        if (e.override == "256") {
            return {ColourMode::Palette256, std::string(colourOverrideVariable) + " asks for it",
                    ""};
        }
        if (e.override == "16") {
            return {sixteen, std::string(colourOverrideVariable) + " asks for it", ""};
        }
        choice.warning = std::string(colourOverrideVariable) + "=" + e.override +
                         " names no colour mode (24bit, 256 or 16); deciding from the terminal";
    }
    const bool inScreen =
        !e.screenWindow.empty() || (e.tmux.empty() && startsWith(e.term, "screen"));
    const bool fewColours = e.terminfo && e.terminfo->colours >= 0 && e.terminfo->colours < 256;
    auto decided = [&](ColourMode mode, std::string reason) {
        choice.mode = mode;
        choice.reason = std::move(reason);
        return choice;
    };
    const bool environmentSays24Bit =
        !inScreen && (e.colorterm == "truecolor" || e.colorterm == "24bit" ||
                      (e.terminfo && e.terminfo->directRgb));
    const ColourAnswers& a = e.answers;
    if (a.direct) {
        return decided(ColourMode::TrueColour, "the terminal says it takes 24-bit colour");
    }
    if (a.rounded) {
        return decided(ColourMode::Palette256,
                       "the terminal rounds a 24-bit colour to an entry of its palette");
    }
    if ((a.colours && *a.colours >= 256) || a.entry255) {
        return environmentSays24Bit
                   ? decided(ColourMode::TrueColour,
                             "the terminal has a palette of 256 and the environment says 24-bit")
                   : decided(ColourMode::Palette256, "the terminal has a palette of 256");
    }
    if (a.colours && *a.colours > 0) {
        return decided(sixteen,
                       "the terminal says it has " + std::to_string(*a.colours) + " colours");
    }
    if (inScreen) {
        return decided(ColourMode::Palette256,
                       "GNU screen takes no 24-bit colour (it converts 256 for its terminal)");
    }
    if (e.colorterm == "truecolor" || e.colorterm == "24bit") {
        return decided(ColourMode::TrueColour, "COLORTERM is " + e.colorterm);
    }
    if (e.terminfo && e.terminfo->directRgb) {
        return decided(ColourMode::TrueColour, "the terminfo entry of " + e.term + " has RGB");
    }
    if (e.terminfo && e.terminfo->colours >= 256) {
        return decided(ColourMode::Palette256, "the terminfo entry of " + e.term + " has " +
                                                   std::to_string(e.terminfo->colours) +
                                                   " colours");
    }
    if (!e.tmux.empty()) {
        return decided(ColourMode::Palette256, "tmux takes 256 colours");
    }
    if (!e.xtermVersion.empty()) {
        return decided(ColourMode::Palette256, "xterm has 256 colours");
    }
    if (e.term == "linux" || fewColours) {
        return decided(sixteen, e.term == "linux"
                                    ? "the Linux console"
                                    : "the terminfo entry of " + e.term + " has " +
                                          std::to_string(e.terminfo->colours) + " colours");
    }
    return decided(ColourMode::Palette256, "nothing says more or fewer");
}

const char* colourModeName(ColourMode mode) {
    switch (mode) {
    case ColourMode::TrueColour:
        return "24-bit";
    case ColourMode::Palette256:
        return "256";
    case ColourMode::Palette16:
        return "16";
    case ColourMode::LinuxConsole:
        break;
    }
    return "the Linux console's 16";
}

bool asksColours(const ColourEvidence& evidence) {
    return evidence.term != "linux";
}

ColourEvidence gatherColourEvidence() {
    ColourEvidence evidence;
    evidence.override = variable(colourOverrideVariable);
    evidence.colorterm = variable("COLORTERM");
    evidence.term = variable("TERM");
    evidence.screenWindow = variable("STY");
    evidence.tmux = variable("TMUX");
    evidence.xtermVersion = variable("XTERM_VERSION");
    // Needs evidence.term, filled in above.
    evidence.terminfo = readTerminfo(evidence.term);
    return evidence;
}

} // namespace standin::terminal
