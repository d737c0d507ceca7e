// Which picture the terminal gets: images at its own pixels with kitty's graphics protocol or
// with sixel, or the half blocks; decided by the user's word, then by a multiplexer in between
// (which passes no images), then by what the terminal answered.
#pragma once

#include <string>

#include "terminal_query.h"

namespace standin::terminal {

enum class PictureKind { Blocks, Kitty, Sixel };

// The environment variable with which the user names the picture: kitty, sixel or blocks.
constexpr char pictureOverrideVariable[] = "DEMO_TERMINAL_PICTURE";

struct PictureEvidence {
    std::string override;    // DEMO_TERMINAL_PICTURE; empty where it is not set
    std::string multiplexer; // "tmux" or "GNU screen" where the screen runs inside one
    bool linuxConsole = false;
    ImageAnswers answers; // what the terminal said when asked
};

struct PictureChoice {
    PictureKind kind = PictureKind::Blocks;
    // kitty's frames go through shared memory: the terminal read the object its query named.
    bool sharedMemory = false;
    std::string reason;  // what decided it, for --verbose
    std::string warning; // an override that could not be read, else empty
};

// Whether the terminal is asked what images it shows: not the Linux console, nor a terminal
// behind a multiplexer, unless the user names a picture.
bool asksImages(const PictureEvidence& evidence);

PictureChoice choosePicture(const PictureEvidence& evidence);

// The user's word, and the multiplexer `term`, `tmux` and `screenWindow` (TERM, TMUX, STY) tell
// of.
PictureEvidence gatherPictureEvidence(const std::string& term, const std::string& tmux,
                                      const std::string& screenWindow);

// The name of a picture, for messages.
const char* pictureName(PictureKind kind);

} // namespace standin::terminal
