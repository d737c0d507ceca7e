// What the screen asks the terminal as it starts, and the answers: how many columns it gives a
// block character (the cursor's position after one, CPR), which colours it takes (XTGETTCAP's
// RGB, setrgbf and colors; a 24-bit colour set and read back with DECRQSS; palette entry 255
// with OSC 4), which images it shows (kitty's graphics query, a=q, directly and from shared
// memory; sixel among the device attributes, with the colour registers XTSMGRAPHICS tells) and
// at what size (a cell's and the window's pixels, CSI 16 t and CSI 14 t), and whether it takes
// synchronized output (DECRQM of mode 2026). The device attributes (DA1), which every terminal
// answers, come last and end the wait; a terminal that answers nothing is waited for no longer
// than a short while, and answers that come later are dropped by the input decoder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin::terminal {

// What is asked besides the block's columns, synchronized output and the device attributes.
struct QuestionsAsked {
    // The questions of colour: not of a terminal that would print what it does not know, as the
    // Linux console does.
    bool colours = true;
    // The questions of images: not inside a multiplexer, which passes kitty's commands nowhere
    // (GNU screen would take them for its status line).
    bool images = true;
    // The shared-memory object kitty's query asks the terminal to read, if any.
    std::string sharedMemoryProbe;
};

// The image ids of kitty's two queries, told apart in the answers.
constexpr unsigned kittyDirectProbe = 0x6c1d0001;
constexpr unsigned kittySharedProbe = 0x6c1d0002;

// The questions: a block character at the start of the second row, where the cursor's
// position cannot be read as a key, then the queries.
std::string terminalQuestions(const QuestionsAsked& asked);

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

// A size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What the terminal said of the images it shows.
struct ImageAnswers {
    bool kitty = false;                 // kitty's graphics query answered OK
    bool kittySharedMemory = false;     // and the one that reads a shared-memory object
    std::string kittySharedAnswer;      // what the latter answered, OK or the error
    bool sixel = false;                 // sixel graphics among the device attributes (4)
    std::optional<int> colourRegisters; // XTSMGRAPHICS: sixel's colour registers
    std::optional<PixelSize> sixelArea; // XTSMGRAPHICS: the largest sixel image it shows
    std::optional<PixelSize> cell;      // CSI 16 t: one character cell
    std::optional<PixelSize> window;    // CSI 14 t: the text area
};

struct TerminalAnswers {
    bool synchronizedOutput = false; // mode 2026 is known, set or reset
    std::optional<int> blockColumns; // the columns the block character took, where told
    ColourAnswers colours;
    ImageAnswers images;
};

// Takes the answers out of `arrived`, leaving what else came (keys typed meanwhile) in order.
TerminalAnswers takeAnswers(std::string& arrived);

} // namespace standin::terminal
