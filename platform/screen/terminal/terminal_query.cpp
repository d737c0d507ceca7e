// The start-up questions to the terminal and the reading of its answers: "CSI ? 2026 ; Ps $ y"
// (DECRPM), "CSI row ; column R" (CPR) and "CSI ? ... c" (DA1).
#include "terminal_query.h"

#include <vector>

namespace standin::terminal {
namespace {

// A control sequence at `at`: its parameter and intermediate bytes and its final byte; its end,
// or none where it is not one or is unfinished.
struct Sequence {
    std::string_view body;
    char final = 0;
    std::size_t end = 0;
};

std::optional<Sequence> sequenceAt(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size() || text[at] != '\x1b' || text[at + 1] != '[') {
        return std::nullopt;
    }
    std::size_t k = at + 2;
    while (k < text.size() && text[k] >= 0x20 && text[k] <= 0x3F) {
        ++k;
    }
    if (k >= text.size() || text[k] < 0x40 || text[k] > 0x7E) {
        return std::nullopt;
    }
    return Sequence{text.substr(at + 2, k - at - 2), text[k], k + 1};
}

std::vector<int> numbers(std::string_view body) {
    std::vector<int> out{0};
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            out.back() = out.back() < 100000 ? out.back() * 10 + (c - '0') : 100000;
        } else if (c == ';') {
            out.push_back(0);
        }
    }
    return out;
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
            const int state = numbers(body.substr(1))[1];
            answers.synchronizedOutput =
                state == 1 || state == 2; // set or reset: it knows the mode
        } else if (s->final == 'R' && !body.empty() && body[0] != '?') {
            const std::vector<int> position = numbers(body);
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
