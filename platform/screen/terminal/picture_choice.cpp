// The choice of picture. In order: the user's override; half blocks inside tmux or GNU screen,
// which pass neither kitty's commands nor sixel by default (a terminal around them that claims
// images would show a blank window); kitty's graphics protocol where its query was answered OK;
// sixel where the device attributes name it; the half blocks otherwise.
#include "picture_choice.h"

#include <cstdlib>

namespace standin::terminal {

// The strings are also the exact, case-sensitive words that asksImages and choosePicture compare
// the override with, so changing one changes what the user may set, not just the messages.
const char* pictureName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Kitty:
        return "kitty";
    case PictureKind::Sixel:
        return "sixel";
    case PictureKind::Blocks:
        break;
    }
    return "blocks";
}

bool asksImages(const PictureEvidence& e) {
    // A named image kind is asked about even behind a multiplexer or on the Linux console, because
    // choosePicture still takes kitty's shared memory from the answers when the kind itself is
    // forced.
    if (e.override == pictureName(PictureKind::Kitty) ||
        e.override == pictureName(PictureKind::Sixel)) {
        return true;
    }
    return !e.linuxConsole && e.multiplexer.empty() &&
           e.override != pictureName(PictureKind::Blocks);
}

PictureChoice choosePicture(const PictureEvidence& e) {
    PictureChoice choice;
    const ImageAnswers& a = e.answers;
    // Fills in the one `choice` and returns a copy, so a warning set before the decision stays in
    // the result.
    auto decided = [&](PictureKind kind, std::string reason) {
        choice.kind = kind;
        choice.sharedMemory = kind == PictureKind::Kitty && a.kittySharedMemory;
        choice.reason = std::move(reason);
        return choice;
    };
    if (!e.override.empty()) {
        for (PictureKind kind : {PictureKind::Kitty, PictureKind::Sixel, PictureKind::Blocks}) {
            if (e.override == pictureName(kind)) {
                return decided(kind, std::string(pictureOverrideVariable) + " asks for it");
            }
        }
        // No return here: an unknown word such as "png" leaves only the warning, and the checks
        // below decide as if nothing were set.
        choice.warning = std::string(pictureOverrideVariable) + "=" + e.override +
                         " names no picture (kitty, sixel or blocks); deciding from the terminal";
    }
    if (!e.multiplexer.empty()) {
        return decided(PictureKind::Blocks, e.multiplexer + " passes no images (" +
                                                pictureOverrideVariable + " can name one)");
    }
    if (e.linuxConsole) {
        return decided(PictureKind::Blocks, "the Linux console shows no images");
    }
    if (a.kitty) {
        return decided(PictureKind::Kitty,
                       a.kittySharedMemory
                           ? "the terminal answered kitty's graphics query, and read shared memory"
                           : "the terminal answered kitty's graphics query, but read no shared "
                             "memory (" +
                                 (a.kittySharedAnswer.empty() ? std::string("no answer")
                                                              : a.kittySharedAnswer) +
                                 "): compressed frames through the terminal");
    }
    if (a.sixel) {
        return decided(PictureKind::Sixel, "the device attributes name sixel graphics");
    }
    return decided(PictureKind::Blocks, "the terminal tells of no images it shows");
}

// `answers` keeps its defaults here. asksImages does not read them, so it can run on this evidence
// first; choosePicture needs them filled in.
PictureEvidence gatherPictureEvidence(const std::string& term, const std::string& tmux,
                                      const std::string& screenWindow) {
    PictureEvidence evidence;
    const char* override = std::getenv(pictureOverrideVariable);
    // getenv gives null for an unset variable, from which no std::string may be made; unset and
    // set to nothing thus count alike.
    evidence.override = override ? override : "";
    // tmux goes first because TERM inside it may also begin with "screen": with TMUX set and TERM
    // "screen-256color", the result is "tmux". The prefixes of TERM still tell where TMUX and STY
    // are not passed on, as over ssh.
    if (!tmux.empty() || term.starts_with("tmux")) {
        evidence.multiplexer = "tmux";
    } else if (!screenWindow.empty() || term.starts_with("screen")) {
        evidence.multiplexer = "GNU screen";
    }
    evidence.linuxConsole = term == "linux";
    return evidence;
}

} // namespace standin::terminal
