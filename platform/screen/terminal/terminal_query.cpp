// The start-up questions to the terminal and the reading of its answers: "CSI row ; column R"
// (CPR), "DCS 1 + r name = value ST" and "DCS 0 + r name ST" (XTGETTCAP), "DCS 1 $ r ... m ST"
// (DECRQSS of SGR), "OSC 4 ; 255 ; rgb:... ST" (OSC 4), "APC G i = id ; message ST" (kitty's
// graphics), "CSI 6 ; height ; width t" and "CSI 4 ; height ; width t" (the cell's and the text
// area's pixels), "CSI ? 1 ; status ; registers S" and "CSI ? 2 ; status ; width ; height S"
// (XTSMGRAPHICS: sixel's colour registers and largest image), "CSI ? 2026 ; Ps $ y"
// (DECRPM) and "CSI ? class ; attributes c" (DA1).
#include "terminal_query.h"

#include <charconv>
#include <vector>

#include "base64.h"
#include "control_sequence.h"

namespace standin::terminal {
namespace {

// The 24-bit colour set and read back: far from every palette entry, so that a terminal that
// rounds colours to the palette says so.
constexpr char probeColour[] = "38;2;123;45;67";

// A complete control sequence or string at `at`: its kind ('[', 'P' or ']'), its body, a CSI
// sequence's final byte, and where it ends; none where there is none.
struct Sequence {
    char kind = 0;
    std::string_view body;
    char final = 0;
    std::size_t end = 0;
};

std::optional<Sequence> sequenceAt(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size() || text[at] != '\x1b') {
        return std::nullopt;
    }
    const char kind = text[at + 1];
    if (kind != '[' && kind != 'P' && kind != ']' && kind != '_') {
        return std::nullopt;
    }
    const Scanned s = kind == '[' ? scanCsi(text.substr(at), text.size())
                                  : scanControlString(text.substr(at), text.size());
    if (s.state != Scanned::Complete) {
        return std::nullopt;
    }
    return Sequence{kind, s.body, s.final, at + s.length};
}

bool isAttributes(const Sequence& s) {
    return s.kind == '[' && s.final == 'c' && s.body.starts_with('?');
}

std::string hex(std::string_view text) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

std::string unhex(std::string_view digits) {
    std::string out;
    auto value = [](char c) {
        return c >= '0' && c <= '9'                     ? c - '0'
               : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                        : -1;
    };
    for (std::size_t k = 0; k + 1 < digits.size(); k += 2) {
        const int high = value(digits[k]), low = value(digits[k + 1]);
        if (high < 0 || low < 0) {
            return out;
        }
        out += char(high << 4 | low);
    }
    return out;
}

// XTGETTCAP's answer for one name: "1+r" name [= value], or "0+r" name for one it does not
// know.
void readCapability(std::string_view body, ColourAnswers& colours) {
    if (!body.starts_with("1+r")) {
        return;
    }
    body.remove_prefix(3);
    const std::size_t equals = body.find('=');
    const std::string name = unhex(body.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? "" : unhex(body.substr(equals + 1));
    if (name == "RGB" || name == "setrgbf") {
        colours.direct = true;
    } else if (name == "colors" && !value.empty()) {
        colours.colours = sequenceParameters(value)[0];
    }
}

// DECRQSS's answer of the colours set: "1$r" and the SGR parameters, with ';' or ':' between.
void readRenditionReport(std::string_view body, ColourAnswers& colours) {
    if (!body.starts_with("1$r")) {
        return;
    }
    std::vector<int> parameters;
    for (std::string_view rest = body.substr(3); !rest.empty();) {
        const std::size_t end = rest.find_first_of(";:m");
        parameters.push_back(sequenceParameters(rest.substr(0, end))[0]);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (end != std::string_view::npos && rest.empty()) {
            break;
        }
    }
    for (std::size_t k = 0; k + 1 < parameters.size(); ++k) {
        if (parameters[k] == 38 && parameters[k + 1] == 5) {
            colours.rounded = true;
            return;
        }
    }
    // Read back as set, or kept and not reported (as mlterm does with colours no palette entry
    // is near).
    colours.direct = true;
}

// kitty's answer to a graphics command: "G", its keys ("i=31"), ";", then OK or an error.
void readGraphicsAnswer(std::string_view body, ImageAnswers& images) {
    const std::size_t semicolon = body.find(';');
    if (!body.starts_with("Gi=") || semicolon == std::string_view::npos) {
        return;
    }
    unsigned id = 0;
    std::from_chars(body.data() + 3, body.data() + semicolon, id);
    const std::string_view message = body.substr(semicolon + 1);
    if (id == kittyDirectProbe) {
        images.kitty = message == "OK";
    } else if (id == kittySharedProbe) {
        images.kittySharedMemory = message == "OK";
        images.kittySharedAnswer = message;
    }
}

// The device attributes: a class of 62 or more (VT220 on) lists the attributes after it, sixel
// graphics among them as 4.
void readAttributes(std::string_view body, ImageAnswers& images) {
    const std::vector<int> parameters = sequenceParameters(body.substr(1));
    if (parameters[0] < 62) {
        return;
    }
    for (std::size_t k = 1; k < parameters.size(); ++k) {
        images.sixel = images.sixel || parameters[k] == 4;
    }
}

// "CSI 6 ; height ; width t", "CSI 4 ; height ; width t": a size in pixels; none for a size of
// nothing.
std::optional<PixelSize> readPixelReport(std::string_view body) {
    const std::vector<int> parameters = sequenceParameters(body);
    if (parameters.size() != 3 || parameters[1] <= 0 || parameters[2] <= 0) {
        return std::nullopt;
    }
    return PixelSize{parameters[2], parameters[1]};
}

} // namespace

std::string terminalQuestions(const QuestionsAsked& asked) {
    std::string questions = "\x1b[2;1H\u2580\x1b[6n";
    if (asked.colours) {
        // One name at a time: xterm stops at the first it does not know.
        for (const char* name : {"RGB", "setrgbf", "colors"}) {
            questions += "\x1bP+q" + hex(name) + "\x1b\\";
        }
        questions += std::string("\x1b[") + probeColour + "m\x1bP$qm\x1b\\\x1b[0m";
        questions += "\x1b]4;255;?\x1b\\";
    }
    if (asked.images) {
        // A one-pixel image of three bytes, sent, and read from shared memory: a=q stores none.
        const auto query = [&](unsigned id, std::string_view medium, std::string_view payload) {
            questions += "\x1b_Gi=" + std::to_string(id) + ",s=1,v=1,a=q,f=24,t=";
            questions += medium;
            questions += ';';
            appendBase64(payload, questions);
            questions += "\x1b\\";
        };
        query(kittyDirectProbe, "d", std::string_view("\0\0\0", 3));
        if (!asked.sharedMemoryProbe.empty()) {
            query(kittySharedProbe, "s", asked.sharedMemoryProbe);
        }
        questions += "\x1b[16t\x1b[14t\x1b[?1;1;0S\x1b[?2;1;0S";
    }
    return questions + "\x1b[?2026$p\x1b[c";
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
        if (s->kind == 'P') {
            readCapability(body, answers.colours);
            readRenditionReport(body, answers.colours);
        } else if (s->kind == '_') {
            readGraphicsAnswer(body, answers.images);
        } else if (s->kind == ']') {
            answers.colours.entry255 = answers.colours.entry255 || body.starts_with("4;255;");
        } else if (s->final == 'y' && body.starts_with("?2026;") && body.ends_with("$")) {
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
        } else if (s->final == 't' && (body.starts_with("6;") || body.starts_with("4;"))) {
            if (const auto size = readPixelReport(body)) {
                (body[0] == '6' ? answers.images.cell : answers.images.window) = size;
            }
        } else if (s->final == 'S' && body.starts_with("?1;")) {
            const std::vector<int> report = sequenceParameters(body.substr(1));
            if (report.size() == 3 && report[1] == 0 && report[2] > 0) {
                answers.images.colourRegisters = report[2];
            }
        } else if (s->final == 'S' && body.starts_with("?2;")) {
            const std::vector<int> report = sequenceParameters(body.substr(1));
            if (report.size() == 4 && report[1] == 0 && report[2] > 0 && report[3] > 0) {
                answers.images.sixelArea = PixelSize{report[2], report[3]};
            }
        } else if (isAttributes(*s)) {
            readAttributes(body, answers.images);
        } else {
            rest.append(arrived, at, s->end - at);
        }
        at = s->end;
    }
    arrived = std::move(rest);
    return answers;
}

} // namespace standin::terminal
