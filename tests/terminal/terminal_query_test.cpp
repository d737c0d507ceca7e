// The answers to the screen's start-up questions, taken out of what the terminal sent, with
// whatever else came left in order.
#include <gtest/gtest.h>

#include "terminal_query.h"

namespace {

using namespace standin::terminal;

struct AnswerCase {
    const char* name;
    std::string arrived;
    // Turns on the device attributes reply alone: the row with a permanently reset mode has no
    // cursor report and is still complete, while the row cut off after its cursor report is not.
    bool complete;
    // True for a mode report of 1 or 2, false for 0 or 4 and where no report came.
    bool synchronizedOutput;
    // The block is drawn from column 1, so its width is the reported cursor column less one:
    // "2;2R" gives 1 and "2;3R" gives 2. A report for row 1, such as "1;5R", is a key press and
    // gives no width.
    std::optional<int> blockColumns;
    // What must still be in the buffer afterwards, byte for byte and in order, since it goes on to
    // be read as keys. The garbage row shows that a mode report without its number is removed yet
    // sets nothing.
    std::string rest;
};

TEST(TerminalQuery, AnswersAreTakenOutAndTheRestIsLeft) {
    const AnswerCase cases[] = {
        {"kitty: all three", "\x1b[2;2R\x1b[?2026;2$y\x1b[?62;c", true, true, 1, ""},
        {"synchronized output set", "\x1b[2;2R\x1b[?2026;1$y\x1b[?1;2c", true, true, 1, ""},
        {"tmux: no mode report", "\x1b[2;2R\x1b[?1;2c", true, false, 1, ""},
        {"a mode it does not know", "\x1b[2;2R\x1b[?2026;0$y\x1b[?6c", true, false, 1, ""},
        {"a mode permanently reset", "\x1b[?2026;4$y\x1b[?6c", true, false, std::nullopt, ""},
        {"a wide block", "\x1b[2;3R\x1b[?62c", true, false, 2, ""},
        {"keys typed between", "a\x1b[2;2Rb\r\x1b[?62cq", true, false, 1, "ab\rq"},
        {"F3 with Ctrl is a key", "\x1b[1;5R\x1b[?62c", true, false, std::nullopt, "\x1b[1;5R"},
        {"no answer at all", "", false, false, std::nullopt, ""},
        {"an answer cut off", "\x1b[2;2R\x1b[?20", false, false, 1, "\x1b[?20"},
        {"garbage", "\x1b[\x01zz\x1b[?2026;$y", false, false, std::nullopt, "\x1b[\x01zz"},
        {"other sequences stay", "\x1b[A\x1b[I\x1b[?62c", true, false, std::nullopt,
         "\x1b[A\x1b[I"},
    };
    for (const AnswerCase& c : cases) {
        EXPECT_EQ(allAnswered(c.arrived), c.complete) << c.name;
        // takeAnswers cuts the answers out of the string it is given, so it works on a copy.
        // allAnswered has to see the bytes before that, while the device attributes reply is still
        // among them.
        std::string arrived = c.arrived;
        const TerminalAnswers answers = takeAnswers(arrived);
        EXPECT_EQ(answers.synchronizedOutput, c.synchronizedOutput) << c.name;
        EXPECT_EQ(answers.blockColumns, c.blockColumns) << c.name;
        EXPECT_EQ(arrived, c.rest) << c.name;
    }
}

// Checks the order of the questions as well as their presence. The block is drawn on row 2 so that
// the cursor report cannot be confused with a modified F3, which arrives in the form of a report
// for row 1.
TEST(TerminalQuery, TheQuestionsEndWithTheDeviceAttributes) {
    for (bool colours : {true, false}) {
        QuestionsAsked asked;
        asked.colours = colours;
        const std::string questions = terminalQuestions(asked);
        EXPECT_TRUE(questions.starts_with("\x1b[2;1H\u2580\x1b[6n")) << "the block at row 2";
        EXPECT_NE(questions.find("\x1b[?2026$p"), std::string::npos);
        // Terminals answer in the order they are asked, so the reply to this last question shows
        // that no earlier answer is still to come, even from a terminal that ignores some of the
        // questions.
        EXPECT_TRUE(questions.ends_with("\x1b[c"));
        for (const char* question : {"\x1bP+q524742\x1b\\", "\x1bP+q636f6c6f7273\x1b\\",
                                     "\x1bP$qm\x1b\\", "\x1b]4;255;?\x1b\\"}) {
            // Tests both directions: each colour question must be there when colours are asked for
            // and absent when they are not.
            EXPECT_EQ(questions.find(question) != std::string::npos, colours) << question;
        }
        // The colour set for DECRQSS to read back is not left set.
        if (colours) {
            // The reset has to follow the question directly. Sent before it, the terminal would
            // report the reset state and not the colour under test.
            EXPECT_NE(questions.find("\x1bP$qm\x1b\\\x1b[0m"), std::string::npos);
        }
    }
}

TEST(TerminalQuery, TheImageQuestionsAreAskedOnlyWhereAsked) {
    // Only the probe's name is set here, so the expectations below also hold the image questions
    // to being asked by default.
    QuestionsAsked asked;
    asked.sharedMemoryProbe = "/probe";
    const std::string questions = terminalQuestions(asked);
    // kitty's query of a pixel sent, and of one in shared memory named in base64, each answered
    // under its own id; a cell's and the text area's pixels; sixel's colour registers and its
    // largest image.
    EXPECT_NE(questions.find("\x1b_Gi=" + std::to_string(kittyDirectProbe) +
                             ",s=1,v=1,a=q,f=24,t=d;AAAA\x1b\\"),
              std::string::npos);
    // The object's name travels encoded, so "/probe" must appear as L3Byb2Jl and not as it was
    // given.
    EXPECT_NE(questions.find("\x1b_Gi=" + std::to_string(kittySharedProbe) +
                             ",s=1,v=1,a=q,f=24,t=s;L3Byb2Jl\x1b\\"),
              std::string::npos);
    for (const char* question : {"\x1b[16t", "\x1b[14t", "\x1b[?1;1;0S", "\x1b[?2;1;0S"}) {
        EXPECT_NE(questions.find(question), std::string::npos) << question;
    }
    EXPECT_TRUE(questions.ends_with("\x1b[c")) << "the device attributes still end the wait";

    // An empty name by itself drops the shared memory query, with the image questions still
    // switched on.
    asked.sharedMemoryProbe.clear();
    EXPECT_EQ(terminalQuestions(asked).find(",t=s;"), std::string::npos);
    asked.images = false;
    const std::string without = terminalQuestions(asked);
    // The bare prefix stands for both kitty queries, so neither may remain under any id.
    for (const char* question :
         {"\x1b_G", "\x1b[16t", "\x1b[14t", "\x1b[?1;1;0S", "\x1b[?2;1;0S"}) {
        EXPECT_EQ(without.find(question), std::string::npos) << question;
    }
}

struct ImageAnswerCase {
    const char* name;
    std::string arrived;
    // Each kitty flag needs an OK under its own id, so an error for shared memory leaves direct
    // transfer on. Sixel is read from a 4 among the device attributes, but not where the list
    // opens with 1, as in "?1;4c".
    bool kitty, sharedMemory, sixel;
    // Set only when the status in the reply is 0: "?1;0;1024S" gives 1024, while "?1;3;0S" reports
    // a failure and gives nothing.
    std::optional<int> registers;
    // The replies give height before width and PixelSize takes width first: "6;20;10t" becomes
    // {10, 20}. A size of zero by zero counts as no answer.
    std::optional<PixelSize> cell, window;
    // Unlike the window reports, this reply has the width first: "?2;0;1000;850S" becomes {1000,
    // 850}. The default lets rows without such a reply leave it out.
    std::optional<PixelSize> sixelArea = std::nullopt;
};

TEST(TerminalQuery, TheImageAnswersAreReadAsTheTerminalsGiveThem) {
    // Built from the same constants as the questions, so the replies keep matching if an id
    // changes.
    const std::string direct = "\x1b_Gi=" + std::to_string(kittyDirectProbe);
    const std::string shared = "\x1b_Gi=" + std::to_string(kittySharedProbe);
    const ImageAnswerCase cases[] = {
        {"kitty",
         direct + ";OK\x1b\\" + shared + ";OK\x1b\\\x1b[6;20;10t\x1b[4;1000;1600t\x1b[?62;c", true,
         true, false, std::nullopt, PixelSize{10, 20}, PixelSize{1600, 1000}},
        {"kitty over ssh: no such object there",
         direct + ";OK\x1b\\" + shared +
             ";EBADF:Failed to open file for graphics transmission with error: [2] No such file "
             "or directory\x1b\\\x1b[?62;c",
         true, false, false, std::nullopt, std::nullopt, std::nullopt},
        {"foot", "\x1b[6;14;7t\x1b[4;490;693t\x1b[?1;0;1024S\x1b[?62;4;22c", false, false, true,
         1024, PixelSize{7, 14}, PixelSize{693, 490}},
        {"xterm -ti vt340: no window reports, its largest image",
         "\x1b[?1;0;1024S\x1b[?2;0;1000;850S\x1b[?63;1;2;4;6;9;15;16;22;28c", false, false, true,
         1024, std::nullopt, std::nullopt, PixelSize{1000, 850}},
        {"mlterm", "\x1b[6;19;10t\x1b[4;456;800t\x1b[?1;0;1024S\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
         false, false, true, 1024, PixelSize{10, 19}, PixelSize{800, 456}},
        {"xterm as a VT420: no sixel", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", false, false,
         false, std::nullopt, std::nullopt, std::nullopt},
        {"a VT100 whose 4 is no attribute", "\x1b[?1;4c", false, false, false, std::nullopt,
         std::nullopt, std::nullopt},
        {"a refused query, an empty size, a failed XTSMGRAPHICS",
         direct + ";ENOTSUP:no\x1b\\\x1b[6;0;0t\x1b[?1;3;0S\x1b[?2;3;0S\x1b[?62c", false, false,
         false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const ImageAnswerCase& c : cases) {
        std::string arrived = c.arrived;
        const ImageAnswers answers = takeAnswers(arrived).images;
        EXPECT_EQ(answers.kitty, c.kitty) << c.name;
        EXPECT_EQ(answers.kittySharedMemory, c.sharedMemory) << c.name;
        EXPECT_EQ(answers.sixel, c.sixel) << c.name;
        EXPECT_EQ(answers.colourRegisters, c.registers) << c.name;
        EXPECT_EQ(answers.cell, c.cell) << c.name;
        EXPECT_EQ(answers.window, c.window) << c.name;
        EXPECT_EQ(answers.sixelArea, c.sixelArea) << c.name;
        // Refusals and failed replies must be consumed too, or their bytes would be taken for
        // typing.
        EXPECT_EQ(arrived, "") << c.name << ": nothing of the answers is left for the keys";
    }
}

struct ColourAnswerCase {
    const char* name;
    std::string arrived;
    // Several replies lead here: a known RGB or setrgbf capability, the colour read back unchanged
    // with or without the empty colour space field, or a valid reply that mentions no colour at
    // all.
    bool direct;
    // Set when the colour read back has become a palette index, as in "38;5;95". A terminal that
    // rejects the question, with "0$r", is neither direct nor rounded.
    bool rounded;
    // The value arrives as the hexadecimal codes of its digits: 323536 is "256" and 38 is "8".
    std::optional<int> colours;
    // The reply counts whether it ends with the two-byte string terminator or with a BEL, and both
    // forms occur in the rows.
    bool entry255;
    std::string rest;
};

TEST(TerminalQuery, TheColourAnswersAreReadAsTheTerminalsGiveThem) {
    // Ends every row's input, as the last question's reply does. In the cut-off row it must still
    // be recognised and removed right after an unterminated string, which itself stays.
    const std::string attributes = "\x1b[?62;c";
    const ColourAnswerCase cases[] = {
        {"kitty: no RGB, setrgbf, 256 colours, the colour back, entry 255",
         "\x1bP0+r524742\x1b\\\x1bP1+r73657472676266=5c455b33383a323a2570316d\x1b\\"
         "\x1bP1+r636f6c6f7273=323536\x1b\\\x1bP1$r38:2:123:45:67m\x1b\\"
         "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\" +
             attributes,
         true, false, 256, true, ""},
        {"xterm: the colour back with an empty colour space",
         "\x1bP1$r0;38:2::123:45:67m\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x07" + attributes, true,
         false, std::nullopt, true, ""},
        {"mlterm: colors 256, the colour kept and not reported",
         "\x1bP0+r\x1b\\\x1bP1+r636f6c6f7273=323536\x1b\\\x1bP1$r0m\x1b\\" + attributes, true,
         false, 256, false, ""},
        {"a terminal that rounds to its palette", "\x1bP1$r0;38;5;95m\x1b\\" + attributes, false,
         true, std::nullopt, false, ""},
        {"RGB known", "\x1bP1+r524742=38\x1b\\" + attributes, true, false, std::nullopt, false, ""},
        {"VTE: DECRQSS not known, entry 255",
         "\x1bP0$r\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x07" + attributes, false, false, std::nullopt,
         true, ""},
        {"keys between the answers", "a\x1bP1+r636f6c6f7273=38\x1b\\b" + attributes, false, false,
         8, false, "ab"},
        {"an answer cut off stays for the decoder", "\x1bP1+r6366" + attributes, false, false,
         std::nullopt, false, "\x1bP1+r6366"},
    };
    for (const ColourAnswerCase& c : cases) {
        std::string arrived = c.arrived;
        const ColourAnswers answers = takeAnswers(arrived).colours;
        EXPECT_EQ(answers.direct, c.direct) << c.name;
        EXPECT_EQ(answers.rounded, c.rounded) << c.name;
        EXPECT_EQ(answers.colours, c.colours) << c.name;
        EXPECT_EQ(answers.entry255, c.entry255) << c.name;
        EXPECT_EQ(arrived, c.rest) << c.name;
    }
}

} // namespace
