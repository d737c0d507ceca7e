// The terminal screen's input decoder: keys, Alt, focus reports and Ctrl+C from the bytes a
// terminal sends; a lone Escape told from a sequence's start by the wait; broken sequences.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>

#include "input_decoder.h"

namespace {

using namespace standin::terminal;
using Input = TerminalInput;

// Image and text keep their defaults here, so an expected key differs from another only in its
// virtual key and Alt.
Input Key(int virtualKey, bool alt = false) {
    return {Input::Key, virtualKey, alt};
}
// Reports and signals carry no key, hence the 0 and false; the tests expect the decoder to leave
// both fields that way.
const Input kFocusIn{Input::FocusIn, 0, false};
const Input kFocusOut{Input::FocusOut, 0, false};
const Input kInterrupt{Input::Interrupt, 0, false};
const Input kSuspend{Input::Suspend, 0, false};
const Input kAttributes{Input::DeviceAttributes, 0, false};
const Input kStatus{Input::StatusReport, 0, false};
// The text is all that follows the answer's semicolon, code and message together, as in "ENOSPC:no
// room".
Input ImageError(unsigned image, const std::string& text) {
    Input error(Input::ImageError);
    error.image = image;
    error.text = text;
    return error;
}

// Kinds appear as their enum numbers, and an image error's number and text are left out, so two
// lists that differ only in those print alike.
std::string Describe(const std::vector<Input>& inputs) {
    std::string text;
    for (const Input& input : inputs) {
        text += "{" + std::to_string(input.kind) + " " + std::to_string(input.virtualKey) +
                (input.alt ? " alt" : "") + "} ";
    }
    return text;
}

// What the bytes give once they have all arrived together and the wait is over.
std::vector<Input> Decode(const std::string& bytes) {
    // A new decoder for each call keeps bytes left unfinished by one case from reaching the next.
    // The expiry falls exactly on the deadline, the first moment at which the wait counts as over,
    // so expected lists include what the wait itself settles: a lone "\x1b" becomes Escape and
    // "\x1b[" becomes Alt+[, while "\x1b[1;" gives nothing.
    InputDecoder decoder;
    std::vector<Input> out;
    decoder.feed(bytes, 1000, out);
    decoder.expire(1000 + InputDecoder::escapeWait, out);
    return out;
}

// The bytes come from string literals, which end at their first zero byte when made into a
// std::string, so a case with a NUL in it needs an explicit length.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<Input> expected;
};

TEST(TerminalInput, BytesAndSequencesGiveTheirKeys) {
    // In a sequence's second parameter the modifiers are one more than their bits: 3 is 1 + 2,
    // Alt, and 5 is 1 + 4, Ctrl, which is not kept. The eighth bit stands for Alt too: "\xc3\xa9"
    // is U+00E9, or 0x80 + 0x69, Alt+i. When adding a case, mind that a hex escape takes in every
    // hex digit after it: Alt+a must be written "\x1b" "a", since "\x1ba" is one number too large
    // for a char.
    const DecodeCase cases[] = {
        {"letters and digits", "aZ7", {Key('A'), Key('Z'), Key('7')}},
        {"Enter, Tab, Backspace, space",
         "\r\t\x7f ",
         {Key(VK_RETURN), Key(VK_TAB), Key(VK_BACK), Key(VK_SPACE)}},
        {"punctuation as on a US keyboard",
         "-=[];',./`\\",
         {Key(VK_OEM_MINUS), Key(VK_OEM_PLUS), Key(VK_OEM_4), Key(VK_OEM_6), Key(VK_OEM_1),
          Key(VK_OEM_7), Key(VK_OEM_COMMA), Key(VK_OEM_PERIOD), Key(VK_OEM_2), Key(VK_OEM_3),
          Key(VK_OEM_5)}},
        {"shifted digits", "!)", {Key('1'), Key('0')}},
        {"Escape alone", "\x1b", {Key(VK_ESCAPE)}},
        {"Escape twice", "\x1b\x1b", {Key(VK_ESCAPE), Key(VK_ESCAPE)}},
        {"Alt+Enter", "\x1b\r", {Key(VK_RETURN, true)}},
        {"Alt+letter", "\x1bx", {Key('X', true)}},
        {"Ctrl+C, Ctrl+\\, Ctrl+Z", "\x03\x1c\x1a", {kInterrupt, kInterrupt, kSuspend}},
        {"Alt with Ctrl+C and Ctrl+Z", "\x1b\x03\x1b\x1a", {Key('C', true), Key('Z', true)}},
        {"cursor keys",
         "\x1b[A\x1b[B\x1b[C\x1b[D",
         {Key(VK_UP), Key(VK_DOWN), Key(VK_RIGHT), Key(VK_LEFT)}},
        {"cursor keys in application mode", "\x1bOA\x1bOH", {Key(VK_UP), Key(VK_HOME)}},
        {"Alt with a cursor key", "\x1b[1;3D", {Key(VK_LEFT, true)}},
        {"Alt with Escape before a sequence", "\x1b\x1b[A", {Key(VK_ESCAPE), Key(VK_UP)}},
        {"editing keys",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~",
         {Key(VK_INSERT), Key(VK_DELETE), Key(VK_PRIOR), Key(VK_NEXT), Key(VK_HOME), Key(VK_END)}},
        {"function keys",
         "\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[24~",
         {Key(VK_F1), Key(VK_F4), Key(VK_F1 + 4), Key(VK_F1 + 5), Key(VK_F10), Key(VK_F12)}},
        {"a key by its code", "\x1b[27u\x1b[13;3u", {Key(VK_ESCAPE), Key(VK_RETURN, true)}},
        {"focus reports", "\x1b[O\x1b[I", {kFocusOut, kFocusIn}},
        {"answers and unknown sequences", "\x1b[?1;2c\x1b[>0;95;0c\x1b[99x", {kAttributes}},
        {"a status report", "\x1b[0n", {kStatus}},
        {"xterm's long device attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {kAttributes}},
        {"the answers of XTGETTCAP, DECRQSS and OSC 4, among keys",
         "a\x1bP1+r524742=38\x1b\\b\x1bP0+r636f6c6f7273\x1b\\\x1bP1$r0;38:2::1:2:3m\x1b\\"
         "\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1b]4;1;rgb:cd/00/00\x1b\\c",
         {Key('A'), Key('B'), Key('C')}},
        {"Alt+P and Alt+] before other keys",
         "\x1bPx\x1b]x\x1bP",
         {Key('P', true), Key('X'), Key(VK_OEM_6, true), Key('X'), Key('P', true)}},
        {"kitty's answers: OK dropped, an error reported, among keys",
         "a\x1b_Gi=1146617857;OK\x1b\\b\x1b_Gi=1146617857;ENOSPC:no room\x1b\\c",
         {Key('A'), Key('B'), ImageError(1146617857, "ENOSPC:no room"), Key('C')}},
        {"Alt+- before other keys, and an unfinished answer of kitty",
         "\x1b_x\x1b_Gi=5;EINV",
         {Key(VK_OEM_MINUS, true), Key('X')}},
        {"an answer cut off by a control byte", "\x1bP1+r5247\r", {Key(VK_RETURN)}},
        {"an answer that never ends", "\x1b]4;1;rgb:00/00/00", {}},
        {"an answer too long to keep, to its end, then a key",
         "\x1b]4;1;rgb:" + std::string(600, 'f') + "\x1b\\q",
         {Key('Q')}},
        {"an answer too long to keep, ended by BEL, then Escape",
         "\x1bP1+r" + std::string(700, '6') + "\x07\x1b",
         {Key(VK_ESCAPE)}},
        {"characters beyond Latin-1", "\xe2\x82\xacx\xf0\x9f\x98\x80", {Key('X')}},
        {"Alt+Enter as the eighth bit in UTF-8", "\xc2\x8d", {Key(VK_RETURN, true)}},
        {"Alt+letter as the eighth bit in UTF-8", "\xc3\xa9", {Key('I', true)}},
        {"Alt+Enter as the eighth bit in one byte", "\x8d", {Key(VK_RETURN, true)}},
        {"Alt+letter as one byte before ASCII", "\xe1x", {Key('A', true), Key('X')}},
        {"Alt+letter as one byte, last", "\xf8", {Key('X', true)}},
        {"a cursor position report", "\x1b[2;3R\x1b[40;1R", {}},
        {"F3 with Ctrl, Alt", "\x1b[1;5R\x1b[1;3R", {Key(VK_F1 + 2), Key(VK_F1 + 2, true)}},
        {"a mode report and the device's attributes", "\x1b[?2026;2$y\x1b[?62;22c", {kAttributes}},
        {"a sequence broken off by Escape", "\x1b[12\x1b[B", {Key(VK_DOWN)}},
        {"a sequence broken off by a control byte", "\x1b[1\r", {Key(VK_RETURN)}},
        {"a sequence too long for a key, to its final byte, then a key",
         "\x1b[" + std::string(200, '1') + "A" + "q",
         {Key('Q')}},
        {"Alt+[ alone", "\x1b[", {Key(VK_OEM_4, true)}},
        {"an unfinished sequence", "\x1b[1;", {}},
    };
    for (const DecodeCase& c : cases) {
        // A mismatch doesn't stop the loop, so one run names every failing case.
        const std::vector<Input> got = Decode(c.bytes);
        EXPECT_EQ(got, c.expected) << c.name << ": " << Describe(got);
    }
}

TEST(TerminalInput, ALoneEscapeWaitsForTheRestOfASequenceAndNoLonger) {
    InputDecoder decoder;
    std::vector<Input> out;
    decoder.feed("\x1b", 1000, out);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(decoder.deadline().has_value());
    EXPECT_EQ(*decoder.deadline(), 1000 + InputDecoder::escapeWait);
    // One millisecond short of the deadline the Escape must still be held, since a "[" could yet
    // make it a sequence.
    decoder.expire(1000 + InputDecoder::escapeWait - 1, out);
    EXPECT_TRUE(out.empty()) << "Escape before the wait was over";
    // The rest arrives within the wait, in pieces: one key, no Escape.
    decoder.feed("[1", 1010, out);
    // The pieces join to "\x1b[1;3A", the Up key with parameter 3 for Alt. The decoder has to keep
    // its partial sequence between feeds for this.
    decoder.feed(";3A", 1020, out);
    EXPECT_EQ(out, std::vector<Input>{Key(VK_UP, true)});
    // With nothing left unfinished there is nothing to wake up for.
    EXPECT_FALSE(decoder.deadline().has_value());

    out.clear();
    decoder.feed("\x1b", 2000, out);
    decoder.expire(2000 + InputDecoder::escapeWait, out);
    EXPECT_EQ(out, std::vector<Input>{Key(VK_ESCAPE)});
    // What comes after the wait is a key of its own.
    out.clear();
    // The Escape has already been given out, so these two bytes no longer form the Up key.
    decoder.feed("[A", 2100, out);
    EXPECT_EQ(out, (std::vector<Input>{Key(VK_OEM_4), Key('A')}));
}

TEST(TerminalInput, AWaitStartsWithTheSequenceThatIsLeftUnfinished) {
    InputDecoder decoder;
    std::vector<Input> out;
    decoder.feed("\x1b", 1000, out);
    // The first sequence ends 30 ms later, and another begins at once.
    decoder.feed("[A\x1b", 1030, out);
    EXPECT_EQ(out, std::vector<Input>{Key(VK_UP)});
    // The first Escape's deadline passes here, but that Escape went into the Up key. The one still
    // held arrived at 1030 and has 30 ms left.
    decoder.expire(1000 + InputDecoder::escapeWait, out);
    EXPECT_EQ(out.size(), 1u) << "the second Escape's wait began at the first one's";
    decoder.expire(1030 + InputDecoder::escapeWait, out);
    EXPECT_EQ(out, (std::vector<Input>{Key(VK_UP), Key(VK_ESCAPE)}));
}

TEST(TerminalInput, TheRestOfAnAnswerCutOffByTheWaitIsNoKeys) {
    InputDecoder decoder;
    std::vector<Input> out;
    // This opens an answer and leaves it without its end. After the expiry the decoder must
    // remember that it is inside one, or the digits fed next would come out as keys.
    decoder.feed("\x1bP1+r524742=", 1000, out);
    decoder.expire(1000 + InputDecoder::escapeWait, out);
    // The answer's end comes late, in two parts, the last of them split inside its ST.
    decoder.feed("3338", 1200, out);
    decoder.feed("3b32\x1b", 1300, out);
    // The wait runs out on an Escape that is the first half of the ST, so it must not be reported
    // as the Escape key.
    decoder.expire(1300 + InputDecoder::escapeWait, out);
    // The backslash completes the ST and ends the answer; read on its own it would be the key
    // VK_OEM_5.
    decoder.feed("\\", 1400, out);
    EXPECT_EQ(out, std::vector<Input>{}) << Describe(out);
    // Keys after it are keys again, Escape among them.
    decoder.feed("x\x1b", 1500, out);
    // This Escape is outside any answer, so the wait turns it into a key again.
    decoder.expire(1500 + InputDecoder::escapeWait, out);
    EXPECT_EQ(out, (std::vector<Input>{Key('X'), Key(VK_ESCAPE)})) << Describe(out);
}

TEST(TerminalInput, RandomBytesInAnyPiecesLeaveLittleWaiting) {
    // A fixed seed, with plain remainders instead of library distributions, gives the same bytes
    // on every run and standard library, so a failure can be repeated.
    std::mt19937 random(99);
    InputDecoder decoder;
    std::vector<Input> out;
    std::uint32_t now = 0;
    for (int piece = 0; piece < 20000; ++piece) {
        // Lengths run from 0 to 11, so empty feeds are tried as well.
        std::string bytes(random() % 12, '\0');
        for (char& b : bytes) {
            // About a third of the bytes are Escapes, so that sequences keep starting and breaking
            // off; the others take any value, zero and UTF-8 lead bytes included.
            b = random() % 3 == 0 ? '\x1b' : char(random());
        }
        // Steps of 0 to 59 ms add up to at most 1,180,000, so the 32-bit clock doesn't wrap.
        now += random() % 60;
        decoder.feed(bytes, now, out);
        decoder.expire(now, out);
        // Which keys the noise gives isn't checked, only that the decoder gets through it and ends
        // with no deadline.
        out.clear();
    }
    decoder.expire(now + InputDecoder::escapeWait, out);
    EXPECT_FALSE(decoder.deadline().has_value()) << "bytes still waiting after the wait";
}

} // namespace
