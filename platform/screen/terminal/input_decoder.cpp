// The terminal screen's input decoder: single bytes (letters, digits, punctuation as on a US
// keyboard, control keys), ECMA-48 control sequences (CSI) and SS3 sequences for the cursor,
// editing and function keys, xterm's modifier parameter, focus reports (CSI I, CSI O), and the
// eighth bit as Alt; the answers of DA1 (CSI ? ... c) and DSR (CSI 0 n), the errors in kitty's
// answers to graphics commands (APC G i=id ; error ST), and the answers of XTGETTCAP, DECRQSS,
// OSC 4 and kitty's queries dropped.
#include "input_decoder.h"

#include <windows.h>

#include <array>
#include <charconv>
#include <span>
#include <utility>

#include "cells.h"
#include "control_sequence.h"

namespace standin::terminal {
namespace {

// Longer control sequences are neither a key's nor an answer's (xterm's device attributes, the
// longest, take some 40 bytes), and are dropped.
constexpr std::size_t longestSequence = 128;
// An answer's control string longer than this is dropped in pieces.
constexpr std::size_t longestAnswer = 512;

constexpr unsigned char escape = 0x1B;

// The keys of the ASCII bytes, as on a US keyboard: a letter's key for either case and for Ctrl
// with it (the terminal tells nothing of Ctrl itself), the unshifted key for shifted
// punctuation; 0 for none.
constexpr std::array<std::uint8_t, 128> asciiKeys() {
    std::array<std::uint8_t, 128> keys{};
    for (int c = 0; c < 26; ++c) {
        keys[std::size_t('a' + c)] = keys[std::size_t('A' + c)] = keys[std::size_t(1 + c)] =
            std::uint8_t('A' + c);
    }
    for (int c = '0'; c <= '9'; ++c) {
        keys[std::size_t(c)] = std::uint8_t(c);
    }
    struct Same {
        const char* bytes;
        std::uint8_t key;
    };
    constexpr Same same[] = {
        {"\r\n", VK_RETURN},  {"\t", VK_TAB},
        {"\x7f\b", VK_BACK},  {" ", VK_SPACE},
        {"-_", VK_OEM_MINUS}, {"=+", VK_OEM_PLUS},
        {"[{", VK_OEM_4},     {"]}", VK_OEM_6},
        {"\\|", VK_OEM_5},    {";:", VK_OEM_1},
        {"'\"", VK_OEM_7},    {"`~", VK_OEM_3},
        {",<", VK_OEM_COMMA}, {".>", VK_OEM_PERIOD},
        {"/?", VK_OEM_2},     {"!", '1'},
        {"@", '2'},           {"#", '3'},
        {"$", '4'},           {"%", '5'},
        {"^", '6'},           {"&", '7'},
        {"*", '8'},           {"(", '9'},
        {")", '0'},
    };
    for (const Same& entry : same) {
        for (const char* b = entry.bytes; *b; ++b) {
            keys[std::size_t(*b)] = entry.key;
        }
    }
    return keys;
}
constexpr std::array<std::uint8_t, 128> keyOfAscii = asciiKeys();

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
    constexpr unsigned char ctrlC = 0x03, ctrlBackslash = 0x1C, ctrlZ = 0x1A;
    if ((b == ctrlC || b == ctrlBackslash) && !alt) {
        out.push_back({TerminalInput::Interrupt, 0, false});
        return;
    }
    if (b == ctrlZ && !alt) {
        out.push_back({TerminalInput::Suspend, 0, false});
        return;
    }
    pushKey(out, b < 0x80 ? keyOfAscii[b] : 0, alt);
}

// How the body of a control string compares with the answers the screen asks for: XTGETTCAP's
// "1+r..." or "0+r...", DECRQSS's "1$r..." or "0$r...", OSC 4's "4;...", kitty's "Gi=...".
// Where it cannot be one, ESC P, ESC ] and ESC _ are keys with Alt.
enum class AnswerForm { None, Beginning, Whole };
AnswerForm answerForm(char introducer, std::string_view body) {
    constexpr std::string_view dcsForms[] = {"1+r", "0+r", "1$r", "0$r"};
    constexpr std::string_view oscForms[] = {"4;"};
    constexpr std::string_view apcForms[] = {"Gi="};
    const std::span<const std::string_view> forms =
        introducer == ']'   ? std::span<const std::string_view>(oscForms)
        : introducer == '_' ? std::span<const std::string_view>(apcForms)
                            : dcsForms;
    for (std::string_view form : forms) {
        if (body.starts_with(form)) {
            return AnswerForm::Whole;
        }
        if (form.starts_with(body)) {
            return AnswerForm::Beginning;
        }
    }
    return AnswerForm::None;
}

// kitty's answer "Gi=id[,p=placement];message": an error where the message is not OK.
void interpretGraphicsAnswer(std::string_view body, std::vector<TerminalInput>& out) {
    const std::size_t semicolon = body.find(';');
    if (semicolon == std::string_view::npos || body.substr(semicolon + 1) == "OK") {
        return;
    }
    TerminalInput error(TerminalInput::ImageError);
    std::from_chars(body.data() + 3, body.data() + semicolon, error.image);
    error.text = body.substr(semicolon + 1);
    out.push_back(std::move(error));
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
    if (final == 'c' && body.starts_with('?')) {
        out.push_back({TerminalInput::DeviceAttributes, 0, false});
        return;
    }
    if (final == 'n' && body == "0") {
        out.push_back({TerminalInput::StatusReport, 0, false});
        return;
    }
    if (!body.empty() && (body[0] < '0' || body[0] > ';')) {
        return; // private sequences ("CSI ? ...", "CSI > ...") are answers, not keys
    }
    const std::vector<int> numbers = sequenceParameters(body);
    if (final == 'R' && numbers.size() == 2 && numbers[0] != 1) {
        return; // a cursor position report: F3 with a modifier has 1 first
    }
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

unsigned char byteAt(std::string_view in, std::size_t k) {
    return static_cast<unsigned char>(in[k]);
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

std::size_t InputDecoder::skipLongSequence(std::string_view in) {
    std::size_t k = 0;
    while (k < in.size() && byteAt(in, k) >= 0x20 && byteAt(in, k) <= 0x3F) {
        ++k;
    }
    if (k < in.size()) {
        skipping_ = false;
        if (byteAt(in, k) >= 0x40 && byteAt(in, k) <= 0x7E) {
            ++k; // its final byte
        }
    }
    return k;
}

InputDecoder::Taken InputDecoder::skipAnswerRest(std::string_view in, bool final) {
    std::size_t k = 0;
    for (; k < in.size() && k < answerLeft_; ++k) {
        const unsigned char b = byteAt(in, k);
        if (b == 0x07) { // BEL
            answerLeft_ = 0;
            return k + 1;
        }
        if (b != escape) {
            continue;
        }
        if (k + 1 == in.size()) {
            if (!final) {
                answerLeft_ -= k;
                return k ? Taken(k) : std::nullopt; // ST's backslash may be on its way
            }
            // Still alone after the wait: the start of ST, its backslash late.
            answerLeft_ = 0;
            backslashLate_ = true;
            return k + 1;
        }
        answerLeft_ = 0;
        // ST ends it; any other sequence is the next key's.
        return in[k + 1] == '\\' ? k + 2 : k;
    }
    answerLeft_ -= k;
    return k;
}

InputDecoder::Taken InputDecoder::decodeBeyondAscii(std::string_view in, bool final,
                                                    std::vector<TerminalInput>& out) {
    const std::size_t length = std::size_t(utf8Length(byteAt(in, 0)));
    std::size_t k = 1;
    while (k < in.size() && k < length && (byteAt(in, k) & 0xC0) == 0x80) {
        ++k;
    }
    if (k == in.size() && k < length && !final) {
        return std::nullopt; // the rest of the character may follow
    }
    if (length > 1 && k == length) {
        const std::vector<char32_t> c = decodeUtf8(in.substr(0, length));
        // U+0080 to U+00FF: a key with its eighth bit set, as xterm sends Alt in UTF-8.
        if (c.size() == 1 && c[0] >= 0x80 && c[0] <= 0xFF) {
            pushByte(out, static_cast<unsigned char>(c[0] & 0x7F), true);
        }
        return length; // any other character is no key
    }
    // A byte that begins no character: a key with its eighth bit set, in 8-bit mode.
    pushByte(out, byteAt(in, 0) & 0x7F, true);
    return 1;
}

InputDecoder::Taken InputDecoder::decodeCsi(std::string_view in, bool final,
                                            std::vector<TerminalInput>& out) {
    const Scanned csi = scanCsi(in, longestSequence);
    switch (csi.state) {
    case Scanned::TooLong:
        // Too long for a key: dropped, and so is the rest of it still to come.
        skipping_ = true;
        return csi.length;
    case Scanned::Unfinished:
        if (!final) {
            return std::nullopt;
        }
        if (csi.length == 2) {
            pushKey(out, VK_OEM_4, true); // Alt+[
        }
        return csi.length;
    case Scanned::Complete:
        interpretCsi(csi.body, csi.final, out);
        return csi.length;
    case Scanned::Broken:
        break;
    }
    return csi.length; // broken off by a byte that belongs to no sequence: that byte counts
}

InputDecoder::Taken InputDecoder::decodeControlString(std::string_view in, bool final,
                                                      std::vector<TerminalInput>& out) {
    const char introducer = in[1];
    const Scanned string = scanControlString(in, longestAnswer);
    const AnswerForm form = answerForm(introducer, string.body);
    if (form == AnswerForm::Beginning && string.state == Scanned::Unfinished && !final) {
        return std::nullopt;
    }
    if (form != AnswerForm::Whole) {
        // Alt+P, Alt+], Alt+_ (its key is the one of '-').
        pushKey(out, keyOfAscii[static_cast<unsigned char>(introducer)], true);
        return 2;
    }
    if (string.state == Scanned::Unfinished && !final) {
        return std::nullopt;
    }
    if (introducer == '_' && string.state == Scanned::Complete) {
        interpretGraphicsAnswer(string.body, out);
    }
    if (string.state == Scanned::TooLong || string.state == Scanned::Unfinished) {
        // The rest of the answer is still to come: it is no more keys than this part.
        answerLeft_ = longestAnswer;
    }
    return string.length; // an answer, whole or as far as it came: no key
}

InputDecoder::Taken InputDecoder::decodeSs3(std::string_view in, bool final,
                                            std::vector<TerminalInput>& out) {
    // SS3: one final byte.
    if (in.size() == 2) {
        if (!final) {
            return std::nullopt;
        }
        pushKey(out, 'O', true); // Alt+O
        return 2;
    }
    const unsigned char last = byteAt(in, 2);
    if (last >= 0x40 && last <= 0x7E) {
        pushKey(out, keyOfFinal(char(last)), false);
        return 3;
    }
    pushKey(out, 'O', true);
    return 2;
}

InputDecoder::Taken InputDecoder::decodeEscape(std::string_view in, bool final,
                                               std::vector<TerminalInput>& out) {
    if (in.size() == 1) {
        if (!final) {
            return std::nullopt;
        }
        pushKey(out, VK_ESCAPE, false);
        return 1;
    }
    const unsigned char next = byteAt(in, 1);
    if (next == '[') {
        return decodeCsi(in, final, out);
    }
    if (next == 'O') {
        return decodeSs3(in, final, out);
    }
    if (next == 'P' || next == ']' || next == '_') {
        return decodeControlString(in, final, out);
    }
    if (next == escape) {
        pushKey(out, VK_ESCAPE, false); // Escape twice, or before an Alt sequence
        return 1;
    }
    if (next >= 0x80) {
        return 1; // Alt with a character beyond ASCII: the character alone
    }
    // Escape before a key: the key with Alt held (ESC CR is Alt+Enter).
    pushByte(out, next, true);
    return 2;
}

std::size_t InputDecoder::decode(bool final, std::vector<TerminalInput>& out) {
    const std::string_view all = pending_;
    std::size_t i = 0;
    while (i < all.size()) {
        const std::string_view in = all.substr(i);
        const unsigned char b = byteAt(in, 0);
        Taken taken;
        if (std::exchange(backslashLate_, false) && b == '\\') {
            taken = 1;
        } else if (skipping_) {
            taken = skipLongSequence(in);
        } else if (answerLeft_ > 0) {
            taken = skipAnswerRest(in, final);
        } else if (b >= 0x80) {
            taken = decodeBeyondAscii(in, final, out);
        } else if (b == escape) {
            taken = decodeEscape(in, final, out);
        } else {
            pushByte(out, b, false);
            taken = 1;
        }
        if (!taken) {
            break;
        }
        i += *taken;
    }
    pending_.erase(0, i);
    return i;
}

} // namespace standin::terminal
