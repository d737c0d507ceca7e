// Scanning ECMA-48 control sequences and control strings.
#include "control_sequence.h"

namespace standin::terminal {
namespace {

// Frames one sequence at the front of a buffer and reports how far it reaches, keeping no state
// between calls. Both scanners skip the two introducer bytes unchecked, so the text must hold at
// least those. An unfinished result means scanning again from the start once more bytes arrive.
constexpr char escape = '\x1b';
constexpr char bell = '\x07';

bool inRange(char c, int low, int high) {
    const int b = static_cast<unsigned char>(c);
    return b >= low && b <= high;
}

} // namespace

Scanned scanCsi(std::string_view text, std::size_t longest) {
    Scanned s;
    std::size_t k = 2;
    while (k < text.size() && inRange(text[k], 0x20, 0x3F)) {
        ++k;
    }
    s.body = text.substr(2, k - 2);
    s.length = k;
    // Tested first, so a sequence whose final byte is already there still counts as too long.
    if (k > longest) {
        s.state = Scanned::TooLong;
    } else if (k == text.size()) {
        s.state = Scanned::Unfinished;
    } else if (inRange(text[k], 0x40, 0x7E)) {
        s.state = Scanned::Complete;
        s.final = text[k];
        s.length = k + 1;
    } else {
        s.state = Scanned::Broken;
    }
    return s;
}

Scanned scanControlString(std::string_view text, std::size_t longest) {
    const bool osc = text.size() > 1 && text[1] == ']';
    Scanned s;
    for (std::size_t k = 2; k < text.size(); ++k) {
        if (k > longest) {
            s.state = Scanned::TooLong;
            s.body = text.substr(2, k - 2);
            s.length = k;
            return s;
        }
        const char c = text[k];
        if ((osc && c == bell) || (c == escape && k + 1 < text.size() && text[k + 1] == '\\')) {
            s.state = Scanned::Complete;
            s.body = text.substr(2, k - 2);
            s.length = k + (c == bell ? 1 : 2);
            return s;
        }
        if (c == escape && k + 1 == text.size()) {
            break; // the first byte of ST, perhaps
        }
        // An ESC not followed by a backslash lands here too; `length` stops before it, so it can
        // open the next sequence.
        if (inRange(c, 0x00, 0x1F) && c != '\t') {
            s.state = Scanned::Broken;
            s.body = text.substr(2, k - 2);
            s.length = k;
            return s;
        }
    }
    s.body = text.substr(2);
    s.length = text.size();
    return s;
}

std::vector<int> sequenceParameters(std::string_view body) {
    constexpr int largest = 100000;
    std::vector<int> numbers{0};
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            // The test precedes the multiplication, so 999999 can still appear (from 99999), and
            // one more digit brings it back to 100000.
            numbers.back() = numbers.back() < largest ? numbers.back() * 10 + (c - '0') : largest;
        } else if (c == ';') {
            numbers.push_back(0);
        }
    }
    return numbers;
}

} // namespace standin::terminal
