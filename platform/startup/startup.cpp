// Start-up's reading of the command line: --help, --screen=NAME, and the screen to open.
#include "startup.h"

#include <algorithm>
#include <string_view>

#include "verbose.h"

namespace standin {
namespace {

// Turns the command line into either an opened screen or an exit code. startScreen walks the
// arguments once; a request for help, an unknown name or an unknown option ends it there without a
// screen. Otherwise it opens the named screen, or tries the choices in list order until one opens.
// Both routes go through tryScreen, which asks a choice whether it may run before opening it and
// gives a reason when nothing was opened. Help goes to one of the caller's streams, errors and
// verbose notes to the other.
constexpr int exitUsage = 2;
constexpr int exitScreenUnavailable = 1;

void printUsage(const std::string& programName, std::span<const ScreenChoice> screens,
                std::ostream& out) {
    // The widest name is found first so that the summaries line up: with names of 3 and 8
    // characters the padding below is 7 and 2 spaces.
    std::size_t nameWidth = 0;
    for (const ScreenChoice& screen : screens) {
        nameWidth = std::max(nameWidth, std::string_view(screen.name).size());
    }
    out << "Usage: " << programName << " [--screen=NAME] [--verbose]\n"
        << "Escape quits; Alt+Enter switches between the window and full screen.\n"
        << "--verbose says on standard error which screen was taken and why others were not,\n"
        << "and as the demo ends what the screen chose for itself (a terminal's colours and\n"
        << "pictures).\n\n"
        << "Screens, tried in this order when none is named:\n";
    bool terminal = false;
    for (const ScreenChoice& screen : screens) {
        const std::string_view name = screen.name;
        out << "  " << name << std::string(nameWidth - name.size() + 2, ' ') << screen.summary
            << "\n";
        terminal = terminal || name == "terminal";
    }
    if (terminal) {
        out << "\nIn a terminal, what the terminal tells of itself decides unless these say:\n"
            << "  DEMO_TERMINAL_PICTURE  kitty, sixel or blocks: the picture as kitty's images,\n"
            << "                         as sixel images or in half blocks\n"
            << "  DEMO_TERMINAL_COLOURS  24bit, 256 or 16: the colours sent\n";
    }
}

// The match is exact, case included. The result points into the caller's span, so it lasts no
// longer than the choices themselves.
const ScreenChoice* findScreen(std::string_view name, std::span<const ScreenChoice> screens) {
    for (const ScreenChoice& screen : screens) {
        if (name == screen.name) {
            return &screen;
        }
    }
    return nullptr;
}

// Opens `screen` if it can run here; otherwise says why in `whyNot`.
std::unique_ptr<Screen> tryScreen(const ScreenChoice& screen, std::string& whyNot) {
    // The caller reuses one string for screen after screen; without this an earlier refusal could
    // be reported for this one.
    whyNot.clear();
    std::unique_ptr<Screen> opened;
    if (screen.mayRunHere(whyNot)) {
        opened = screen.open(whyNot);
    }
    // Callers print the reason unconditionally, so a failure that left none still needs some text.
    if (!opened && whyNot.empty()) {
        whyNot = "it gave no reason";
    }
    return opened;
}

Startup endWith(int exitCode) {
    Startup startup;
    startup.exitCode = exitCode;
    return startup;
}

} // namespace

Startup startScreen(const std::string& programName, std::span<const std::string> arguments,
                    std::span<const ScreenChoice> screens, std::ostream& out,
                    std::ostream& errors) {
    constexpr std::string_view screenOption = "--screen=";
    const ScreenChoice* named = nullptr;
    bool verbose = false;
    // Order matters: the first help request or error ends the run with later arguments unread, and
    // a later --screen= replaces an earlier one.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            printUsage(programName, screens, out);
            return endWith(0);
        }
        if (argument == "--verbose") {
            verbose = true;
            continue;
        }
        if (argument.starts_with(screenOption)) {
            const std::string name = argument.substr(screenOption.size());
            named = findScreen(name, screens);
            if (!named) {
                errors << programName << ": no screen is called '" << name
                       << "'; --help lists the screens\n";
                return endWith(exitUsage);
            }
            continue;
        }
        errors << programName << ": unknown option '" << argument << "'; try --help\n";
        return endWith(exitUsage);
    }

    setVerbose(verbose); // the screens tell their own choices too
    Startup startup;
    std::string whyNot;
    // A named screen has no fallback: if it cannot run, the run ends with its reason and no other
    // is tried.
    if (named) {
        startup.screen = tryScreen(*named, whyNot);
        if (!startup.screen) {
            errors << programName << ": the " << named->name
                   << " screen cannot run here: " << whyNot << "\n";
            return endWith(exitScreenUnavailable);
        }
        return startup;
    }
    for (const ScreenChoice& screen : screens) {
        // The assignment is intended: it takes ownership of the opened screen, and null moves on
        // to the next choice.
        if ((startup.screen = tryScreen(screen, whyNot))) {
            if (verbose) {
                errors << programName << ": on the " << screen.name << " screen\n";
            }
            return startup;
        }
        if (verbose) {
            errors << programName << ": passing over the " << screen.name << " screen: " << whyNot
                   << "\n";
        }
    }
    // An empty list of choices ends here too.
    errors << programName << ": no screen can run here\n";
    return endWith(exitScreenUnavailable);
}

} // namespace standin
