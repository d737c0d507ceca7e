// The answers to the screen's start-up questions, taken out of what the terminal sent, with
// whatever else came left in order.
#include <gtest/gtest.h>

#include "terminal_query.h"

namespace {

using namespace standin::terminal;

struct AnswerCase {
    const char* name;
    std::string arrived;
    bool complete;
    bool synchronizedOutput;
    std::optional<int> blockColumns;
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
        std::string arrived = c.arrived;
        const TerminalAnswers answers = takeAnswers(arrived);
        EXPECT_EQ(answers.synchronizedOutput, c.synchronizedOutput) << c.name;
        EXPECT_EQ(answers.blockColumns, c.blockColumns) << c.name;
        EXPECT_EQ(arrived, c.rest) << c.name;
    }
}

TEST(TerminalQuery, TheQuestionsEndWithTheDeviceAttributes) {
    for (bool colours : {true, false}) {
        const std::string questions = terminalQuestions(colours);
        EXPECT_TRUE(questions.starts_with("\x1b[2;1H\u2580\x1b[6n")) << "the block at row 2";
        EXPECT_NE(questions.find("\x1b[?2026$p"), std::string::npos);
        EXPECT_TRUE(questions.ends_with("\x1b[c"));
        for (const char* question : {"\x1bP+q524742\x1b\\", "\x1bP+q636f6c6f7273\x1b\\",
                                     "\x1bP$qm\x1b\\", "\x1b]4;255;?\x1b\\"}) {
            EXPECT_EQ(questions.find(question) != std::string::npos, colours) << question;
        }
        // The colour set for DECRQSS to read back is not left set.
        if (colours) {
            EXPECT_NE(questions.find("\x1bP$qm\x1b\\\x1b[0m"), std::string::npos);
        }
    }
}

struct ColourAnswerCase {
    const char* name;
    std::string arrived;
    bool direct;
    bool rounded;
    std::optional<int> colours;
    bool entry255;
    std::string rest;
};

TEST(TerminalQuery, TheColourAnswersAreReadAsTheTerminalsGiveThem) {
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
