// The control sequences and strings a terminal sends, framed as ECMA-48 frames them: a CSI
// sequence (ESC [, parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte
// 0x40-0x7E), and a control string (DCS, ESC P, or OSC, ESC ]) ended by ST (ESC \) or, for OSC,
// by BEL. The input decoder and the reading of the terminal's answers both scan with these.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace standin::terminal {

struct Scanned {
    enum State {
        Complete,   // `length` bytes, through the final byte or the terminator
        Unfinished, // all of `text` belongs to it, and more may follow
        Broken,     // a byte that belongs to no such sequence ends it after `length` bytes
        TooLong,    // more than `longest` bytes and not ended yet; `length` bytes seen
    };
    State state = Unfinished;
    std::string_view body; // the parameter and intermediate bytes, or the string
    char final = 0;        // a CSI sequence's final byte
    std::size_t length = 0;
};

// The CSI sequence at the start of `text`, which begins with ESC [.
Scanned scanCsi(std::string_view text, std::size_t longest);
// The control string at the start of `text`, which begins with ESC P or ESC ]: its body runs
// to ST (or BEL), and any other control byte breaks it off.
Scanned scanControlString(std::string_view text, std::size_t longest);

// The numbers of a sequence's parameters, "1;3" as {1, 3}; empty ones count as 0, and one of
// many digits stops growing past 100000 rather than overflow. Other bytes are skipped.
std::vector<int> sequenceParameters(std::string_view body);

} // namespace standin::terminal
