// The terminal screen's input decoder: single bytes (letters, digits, punctuation as on a US
// keyboard, control keys), ECMA-48 control sequences (CSI) and SS3 sequences for the cursor,
// editing and function keys, xterm's modifier parameter, and focus reports (CSI I, CSI O).
#include "screen/terminal/input_decoder.h"

#include <windows.h>

#include "screen/terminal/cells.h"

namespace standin::terminal {
namespace {

// Longer control sequences are no key's, and are dropped.
constexpr std::size_t longestSequence = 32;

// The key a printable or control byte stands for; 0 for none.
int keyOfByte(unsigned char b) {
    if (b >= 'a' && b <= 'z') {
        return b - 'a' + 'A';
    }
    if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
        return b;
    }
    switch (b) {
    case '\r':
    case '\n':
        return VK_RETURN;
    case '\t':
        return VK_TAB;
    case 0x7F:
    case 0x08:
        return VK_BACK;
    case ' ':
        return VK_SPACE;
    case '-':
    case '_':
        return VK_OEM_MINUS;
    case '=':
    case '+':
        return VK_OEM_PLUS;
    case '[':
    case '{':
        return VK_OEM_4;
    case ']':
    case '}':
        return VK_OEM_6;
    case '\\':
    case '|':
        return VK_OEM_5;
    case ';':
    case ':':
        return VK_OEM_1;
    case '\'':
    case '"':
        return VK_OEM_7;
    case '`':
    case '~':
        return VK_OEM_3;
    case ',':
    case '<':
        return VK_OEM_COMMA;
    case '.':
    case '>':
        return VK_OEM_PERIOD;
    case '/':
    case '?':
        return VK_OEM_2;
    case '!':
        return '1';
    case '@':
        return '2';
    case '#':
        return '3';
    case '$':
        return '4';
    case '%':
        return '5';
    case '^':
        return '6';
    case '&':
        return '7';
    case '*':
        return '8';
    case '(':
        return '9';
    case ')':
        return '0';
    default:
        break;
    }
    // Ctrl with a letter: the letter (the terminal tells nothing of Ctrl itself).
    if (b >= 1 && b <= 26) {
        return b - 1 + 'A';
    }
    return 0;
}

// The key of a CSI or SS3 sequence's final byte, for the keys that are named by it.
int keyOfFinal(char final) {
    switch (final) {
    case 'A':
        return VK_UP;
    case 'B':
        return VK_DOWN;
    case 'C':
        return VK_RIGHT;
    case 'D':
        return VK_LEFT;
    case 'H':
        return VK_HOME;
    case 'F':
        return VK_END;
    case 'E':
        return VK_CLEAR;
    case 'P':
        return VK_F1;
    case 'Q':
        return VK_F1 + 1;
    case 'R':
        return VK_F1 + 2;
    case 'S':
        return VK_F4;
    case 'Z':
        return VK_TAB; // Shift+Tab
    case 'M':
        return VK_RETURN; // the keypad's Enter in application mode
    default:
        return 0;
    }
}

// The key of "CSI n ~".
int keyOfTilde(int n) {
    switch (n) {
    case 1:
    case 7:
        return VK_HOME;
    case 2:
        return VK_INSERT;
    case 3:
        return VK_DELETE;
    case 4:
    case 8:
        return VK_END;
    case 5:
        return VK_PRIOR;
    case 6:
        return VK_NEXT;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return VK_F1 + n - 11; // F1..F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return VK_F1 + 5 + n - 17; // F6..F10
    case 23:
    case 24:
        return VK_F1 + 10 + n - 23; // F11, F12
    default:
        return 0;
    }
}

void pushKey(std::vector<TerminalInput>& out, int key, bool alt) {
    if (key != 0) {
        out.push_back({TerminalInput::Key, key, alt});
    }
}

void pushByte(std::vector<TerminalInput>& out, unsigned char b, bool alt) {
    if (b == 0x03 && !alt) {
        out.push_back({TerminalInput::Interrupt, 0, false});
        return;
    }
    pushKey(out, keyOfByte(b), alt);
}

// The numbers of a sequence's parameters, "1;3" as {1, 3}; empty ones count as 0.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> numbers{0};
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            numbers.back() = numbers.back() < 100000 ? numbers.back() * 10 + (c - '0') : 100000;
        } else if (c == ';') {
            numbers.push_back(0);
        }
    }
    return numbers;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
bool altIn(int modifier) {
    return modifier > 1 && ((modifier - 1) & 2);
}

void interpretCsi(std::string_view body, char final, std::vector<TerminalInput>& out) {
    const bool plain = body.empty();
    if (final == 'I' && plain) {
        out.push_back({TerminalInput::FocusIn, 0, false});
        return;
    }
    if (final == 'O' && plain) {
        out.push_back({TerminalInput::FocusOut, 0, false});
        return;
    }
    if (!body.empty() && (body[0] < '0' || body[0] > ';')) {
        return; // private sequences ("CSI ? ...", "CSI > ...") are answers, not keys
    }
    const std::vector<int> numbers = parameters(body);
    const bool alt = numbers.size() > 1 && altIn(numbers[1]);
    if (final == '~') {
        pushKey(out, keyOfTilde(numbers[0]), alt);
    } else if (final == 'u') {
        // "CSI code ; modifier u": a key by its character code.
        if (numbers[0] == 27) {
            pushKey(out, VK_ESCAPE, alt);
        } else if (numbers[0] > 0 && numbers[0] < 128) {
            pushByte(out, static_cast<unsigned char>(numbers[0]), alt);
        }
    } else {
        pushKey(out, keyOfFinal(final), alt);
    }
}

} // namespace

void InputDecoder::feed(std::string_view bytes, std::uint32_t now,
                        std::vector<TerminalInput>& out) {
    const bool waiting = !pending_.empty();
    pending_.append(bytes);
    // A sequence left unfinished by these bytes waits from now on; one that was waiting and is
    // still unfinished keeps its time.
    if (decode(false, out) > 0 || !waiting) {
        since_ = now;
    }
}

void InputDecoder::expire(std::uint32_t now, std::vector<TerminalInput>& out) {
    if (!pending_.empty() && now - since_ >= escapeWait) {
        decode(true, out);
    }
}

std::optional<std::uint32_t> InputDecoder::deadline() const {
    if (pending_.empty()) {
        return std::nullopt;
    }
    return since_ + escapeWait;
}

std::size_t InputDecoder::decode(bool final, std::vector<TerminalInput>& out) {
    const std::string& in = pending_;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    while (i < in.size()) {
        const unsigned char b = at(i);
        if (skipping_) {
            // The rest of a sequence too long for a key, up to its final byte.
            if (b >= 0x20 && b <= 0x3F) {
                ++i;
                continue;
            }
            skipping_ = false;
            if (b >= 0x40 && b <= 0x7E) {
                ++i;
            }
            continue;
        }
        if (b >= 0x80) {
            // A character beyond ASCII: no key of its own.
            const std::size_t length = std::size_t(utf8Length(b));
            if (i + length > in.size() && !final) {
                break;
            }
            std::size_t k = i + 1;
            while (k < in.size() && k < i + length && (at(k) & 0xC0) == 0x80) {
                ++k;
            }
            i = k;
            continue;
        }
        if (b != 0x1B) {
            pushByte(out, b, false);
            ++i;
            continue;
        }
        if (i + 1 == in.size()) {
            if (!final) {
                break;
            }
            pushKey(out, VK_ESCAPE, false);
            ++i;
            continue;
        }
        const unsigned char next = at(i + 1);
        if (next == '[') {
            // CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte.
            std::size_t k = i + 2;
            while (k < in.size() && at(k) >= 0x20 && at(k) <= 0x3F) {
                ++k;
            }
            if (k - i > longestSequence) {
                // Too long for a key: dropped, and so is the rest of it still to come.
                skipping_ = true;
                i = k;
                continue;
            }
            if (k == in.size()) {
                if (!final) {
                    break;
                }
                if (k == i + 2) {
                    pushKey(out, VK_OEM_4, true); // Alt+[
                }
                i = k; // an unfinished sequence
                continue;
            }
            if (at(k) >= 0x40 && at(k) <= 0x7E) {
                interpretCsi(std::string_view(in).substr(i + 2, k - i - 2), char(at(k)), out);
                i = k + 1;
            } else {
                i = k; // broken off by a byte that belongs to no sequence: that byte counts
            }
            continue;
        }
        if (next == 'O') {
            // SS3: one final byte.
            if (i + 2 == in.size()) {
                if (!final) {
                    break;
                }
                pushKey(out, 'O', true); // Alt+O
                i += 2;
                continue;
            }
            const unsigned char last = at(i + 2);
            if (last >= 0x40 && last <= 0x7E) {
                pushKey(out, keyOfFinal(char(last)), false);
                i += 3;
            } else {
                pushKey(out, 'O', true);
                i += 2;
            }
            continue;
        }
        if (next == 0x1B) {
            pushKey(out, VK_ESCAPE, false); // Escape twice, or before an Alt sequence
            ++i;
            continue;
        }
        if (next >= 0x80) {
            ++i; // Alt with a character beyond ASCII: the character alone
            continue;
        }
        // Escape before a key: the key with Alt held (ESC CR is Alt+Enter).
        pushByte(out, next, true);
        i += 2;
    }
    pending_.erase(0, i);
    return i;
}

} // namespace standin::terminal
