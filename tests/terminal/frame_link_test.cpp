// The pacing of frames by the terminal's answers, against a terminal that takes a given number
// of bytes at a time: frames written whole, one waiting behind the one being written, a
// terminal that never answers, one whose first answer comes late, lost answers, a frame given up
// part way, and a terminal that has gone.
#include <gtest/gtest.h>

#include <string>

#include "frame_link.h"

namespace {

using standin::terminal::FrameLink;

// The terminal's end: it has room for `room` more bytes until it reads again (none once
// `gone`), and keeps what it takes.
struct Terminal {
    std::size_t room = 1 << 20;
    bool gone = false;
    std::string received;

    FrameLink::Writer Writer() {
        return [this](const char* data, std::size_t size) -> long {
            if (gone) {
                return -1;
            }
            const std::size_t taken = std::min(size, room);
            room -= taken;
            received.append(data, taken);
            return long(taken);
        };
    }
};

std::string Frame(char fill, std::size_t size = 100) {
    return std::string(size, fill);
}

TEST(FrameLink, AFrameGoesWholeAsTheTerminalTakesItAndEndsWithTheQuestion) {
    Terminal terminal;
    terminal.room = 30;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(true, 0);
    std::string frame = Frame('a');
    link.begin(frame, write, 0);
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(terminal.received, Frame('a', 30));
    EXPECT_TRUE(link.cutOff());
    EXPECT_FALSE(link.mayBegin(0)) << "a frame began before the one before was written";
    for (int k = 0; k < 3; ++k) {
        terminal.room = 30; // it reads
        link.write(write);
    }
    EXPECT_EQ(terminal.received, Frame('a') + std::string(FrameLink::question));
    EXPECT_FALSE(link.writing());
    EXPECT_FALSE(link.cutOff());
    EXPECT_TRUE(link.mayBegin(0));
}

TEST(FrameLink, ANewFrameWaitsForTheAnswerToTheFrameBeforeTheLast) {
    Terminal terminal;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(true, 0);
    std::string frame = Frame('a');
    link.begin(frame, write, 0);
    ASSERT_TRUE(link.mayBegin(10)) << "the last frame's answer may still be on its way";
    frame = Frame('b');
    link.begin(frame, write, 10);
    EXPECT_EQ(link.unanswered(), 2);
    // However long the link keeps the answer, with room to write all the while.
    EXPECT_FALSE(link.mayBegin(10000));
    link.answered(10000);
    EXPECT_TRUE(link.mayBegin(10000));
    frame = Frame('c');
    link.begin(frame, write, 10000);
    EXPECT_FALSE(link.mayBegin(10000));
    link.answered(10001);
    link.answered(10002);
    EXPECT_EQ(link.unanswered(), 0);
    link.answered(10003); // an answer no question asked for counts for none
    EXPECT_EQ(link.unanswered(), 0);
}

TEST(FrameLink, ATerminalThatAnswersNothingIsWaitedForAWhileAndThenNot) {
    Terminal terminal;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(false, 1000); // the question at the start not answered
    std::string frame = Frame('a');
    ASSERT_TRUE(link.mayBegin(1000));
    link.begin(frame, write, 1000);
    EXPECT_FALSE(link.mayBegin(1000 + FrameLink::patience - 1));
    EXPECT_EQ(link.answersToCome(1000 + FrameLink::patience - 1), 2) << "it may still answer";
    EXPECT_EQ(link.answersToCome(1000 + FrameLink::patience), 0);
    ASSERT_TRUE(link.wakeAt().has_value());
    EXPECT_EQ(*link.wakeAt(), 1000 + FrameLink::patience);
    EXPECT_TRUE(link.mayBegin(1000 + FrameLink::patience));
    for (int k = 0; k < 5; ++k) {
        frame = Frame('b');
        link.begin(frame, write, 3000 + k);
        EXPECT_TRUE(link.mayBegin(3000 + k)) << "frames wait for a terminal that never answers";
    }
}

TEST(FrameLink, ALateFirstAnswerPacesFromThenOnCountingEveryQuestionAsked) {
    // A slow link: the answer to the question at the start comes after the patience, when
    // frames have gone unpaced; it is the terminal catching up with the first of them.
    Terminal terminal;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(false, 0);
    std::string frame;
    for (int k = 0; k < 4; ++k) {
        frame = Frame('a');
        ASSERT_TRUE(link.mayBegin(FrameLink::patience + k));
        link.begin(frame, write, FrameLink::patience + k);
    }
    link.answered(5000);
    EXPECT_TRUE(link.answersKnown());
    EXPECT_EQ(link.unanswered(), 4);
    EXPECT_FALSE(link.mayBegin(5000)) << "frames sent before the first answer are not waited for";
    link.answered(5001);
    link.answered(5002);
    EXPECT_FALSE(link.mayBegin(5002));
    link.answered(5003);
    EXPECT_TRUE(link.mayBegin(5003));
}

TEST(FrameLink, AnswersThatStopComingAreMadeUpForByTheStatus) {
    Terminal terminal;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(true, 0);
    std::string frame = Frame('a');
    link.begin(frame, write, 0);
    frame = Frame('b');
    link.begin(frame, write, 10);
    EXPECT_FALSE(link.shouldAskStatus(10 + FrameLink::stall - 1));
    ASSERT_TRUE(link.wakeAt().has_value());
    EXPECT_EQ(*link.wakeAt(), 10 + FrameLink::stall);
    ASSERT_TRUE(link.shouldAskStatus(10 + FrameLink::stall));
    terminal.received.clear();
    link.askStatus(write, 10 + FrameLink::stall);
    EXPECT_EQ(terminal.received, FrameLink::statusQuestion);
    EXPECT_FALSE(link.shouldAskStatus(100000)) << "asked again before the first was reported";
    EXPECT_FALSE(link.mayBegin(100000));
    link.statusReported(100000);
    EXPECT_EQ(link.unanswered(), 0);
    EXPECT_TRUE(link.mayBegin(100000));
}

TEST(FrameLink, AFrameGivenUpPartWayAsksNothing) {
    Terminal terminal;
    terminal.room = 10;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(true, 0);
    std::string frame = Frame('a');
    link.begin(frame, write, 0);
    EXPECT_TRUE(link.abandon()) << "part of it had gone";
    EXPECT_EQ(link.unanswered(), 0);
    EXPECT_FALSE(link.writing());
    EXPECT_FALSE(link.abandon()) << "nothing is left to give up";
    // Not begun at all: nothing had gone.
    terminal.room = 0;
    frame = Frame('b');
    link.begin(frame, write, 0);
    EXPECT_FALSE(link.abandon());
    EXPECT_EQ(link.unanswered(), 0);
}

TEST(FrameLink, AfterAStopOthersMayHaveReadTheAnswersSoTheStatusIsAsked) {
    Terminal terminal;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(true, 0);
    link.resynchronize(write, 0);
    EXPECT_TRUE(terminal.received.empty()) << "the status asked with no answer to come";
    std::string frame = Frame('a');
    link.begin(frame, write, 0);
    frame = Frame('b');
    link.begin(frame, write, 0);
    EXPECT_EQ(link.answersToCome(10), 2);
    terminal.received.clear();
    link.resynchronize(write, 5);
    EXPECT_EQ(terminal.received, FrameLink::statusQuestion);
    EXPECT_EQ(link.answersToCome(10), 3);
    EXPECT_FALSE(link.mayBegin(5));
    // The shell read the answers meanwhile: only the status comes, and after it the answer to a
    // frame sent after the status question.
    link.statusReported(6);
    EXPECT_EQ(link.answersToCome(10), 0);
    ASSERT_TRUE(link.mayBegin(6));
    frame = Frame('c');
    link.begin(frame, write, 6);
    link.resynchronize(write, 7);
    frame = Frame('d');
    ASSERT_TRUE(link.mayBegin(7));
    link.begin(frame, write, 7);
    link.statusReported(8);
    EXPECT_EQ(link.answersToCome(10), 1) << "the frame sent after the status is still to answer";
}

TEST(FrameLink, ATerminalThatHasGoneHoldsNothingBack) {
    Terminal terminal;
    terminal.gone = true;
    const FrameLink::Writer write = terminal.Writer();
    FrameLink link(true, 0);
    for (int k = 0; k < 3; ++k) {
        std::string frame = Frame('a');
        ASSERT_TRUE(link.mayBegin(0));
        link.begin(frame, write, 0);
        EXPECT_FALSE(link.writing());
    }
    EXPECT_FALSE(link.wakeAt().has_value());
}

} // namespace
