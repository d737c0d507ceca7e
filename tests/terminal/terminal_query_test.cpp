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
    const std::string questions = terminalQuestions();
    EXPECT_TRUE(questions.starts_with("\x1b[2;1H\u2580\x1b[6n")) << "the block at row 2";
    EXPECT_NE(questions.find("\x1b[?2026$p"), std::string::npos);
    EXPECT_TRUE(questions.ends_with("\x1b[c"));
}

} // namespace
