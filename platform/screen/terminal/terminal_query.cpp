// The start-up questions to the terminal and the reading of its answers: "CSI ? 2026 ; Ps $ y"
// (DECRPM), "CSI row ; column R" (CPR) and "CSI ? ... c" (DA1).
#include "terminal_query.h"

#include <vector>

#include "control_sequence.h"

namespace standin::terminal {
namespace {

// A complete CSI sequence at `at`: its parameter and intermediate bytes and its final byte, and
// where it ends; none where there is none.
struct Sequence {
    std::string_view body;
    char final = 0;
    std::size_t end = 0;
};

std::optional<Sequence> sequenceAt(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size() || text[at] != '\x1b' || text[at + 1] != '[') {
        return std::nullopt;
    }
    const Scanned csi = scanCsi(text.substr(at), text.size());
    if (csi.state != Scanned::Complete) {
        return std::nullopt;
    }
    return Sequence{csi.body, csi.final, at + csi.length};
}

bool isAttributes(const Sequence& s) {
    return s.final == 'c' && !s.body.empty() && s.body[0] == '?';
}

} // namespace

std::string terminalQuestions() {
    return "\x1b[2;1H\u2580\x1b[6n\x1b[?2026$p\x1b[c";
}

bool allAnswered(std::string_view arrived) {
    for (std::size_t at = arrived.find('\x1b'); at != std::string_view::npos;
         at = arrived.find('\x1b', at + 1)) {
        const auto s = sequenceAt(arrived, at);
        if (s && isAttributes(*s)) {
            return true;
        }
    }
    return false;
}

TerminalAnswers takeAnswers(std::string& arrived) {
    TerminalAnswers answers;
    std::string rest;
    std::size_t at = 0;
    while (at < arrived.size()) {
        const auto s = sequenceAt(arrived, at);
        if (!s) {
            rest += arrived[at++];
            continue;
        }
        const std::string_view body = s->body;
        if (s->final == 'y' && body.starts_with("?2026;") && body.ends_with("$")) {
            const int state = sequenceParameters(body.substr(1))[1];
            answers.synchronizedOutput =
                state == 1 || state == 2; // set or reset: it knows the mode
        } else if (s->final == 'R' && !body.empty() && body[0] != '?') {
            const std::vector<int> position = sequenceParameters(body);
            if (position.size() == 2 && position[0] == 2) {
                answers.blockColumns = position[1] - 1;
            } else {
                rest.append(arrived, at, s->end - at); // a key: F3 with a modifier
            }
        } else if (!isAttributes(*s)) {
            rest.append(arrived, at, s->end - at);
        }
        at = s->end;
    }
    arrived = std::move(rest);
    return answers;
}

} // namespace standin::terminal
