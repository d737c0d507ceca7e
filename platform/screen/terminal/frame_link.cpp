// Pacing frames by the terminal's answers.
#include "frame_link.h"

#include <algorithm>

namespace standin::terminal {
namespace {

bool reached(std::uint32_t now, std::uint32_t at) {
    return std::int32_t(now - at) >= 0;
}

} // namespace

FrameLink::FrameLink(bool answered, std::uint32_t now)
    : answersKnown_(answered), firstAsked_(now), progress_(now), asked_(answered ? 0 : 1) {}

bool FrameLink::mayBegin(std::uint32_t now) const {
    if (writing()) {
        return false;
    }
    // The question after the last frame may still be on its way; the one before it not.
    if (gone_ || unanswered() <= 1) {
        return true;
    }
    return !answersKnown_ && reached(now, firstAsked_ + patience);
}

void FrameLink::begin(std::string& frame, const Writer& write, std::uint32_t now) {
    bytes_.swap(frame);
    frame.clear();
    bytes_ += question;
    done_ = 0;
    ++asked_;
    progress_ = now;
    this->write(write);
}

void FrameLink::write(const Writer& write) {
    while (writing()) {
        const long taken = write(bytes_.data() + done_, bytes_.size() - done_);
        if (taken < 0) {
            done_ = bytes_.size(); // the terminal has gone: nothing more is written
            gone_ = true;
            return;
        }
        if (taken == 0) {
            return;
        }
        done_ += std::size_t(taken);
    }
}

void FrameLink::answered(std::uint32_t now) {
    answersKnown_ = true;
    progress_ = now;
    // An answer that no question is waiting for (after the status) counts for none.
    answers_ = std::min(answers_ + 1, asked_);
}

bool FrameLink::shouldAskStatus(std::uint32_t now) const {
    return answersKnown_ && !gone_ && !statusAsked_ && !writing() && unanswered() > 1 &&
           reached(now, progress_ + stall);
}

void FrameLink::askStatus(const Writer& write, std::uint32_t now) {
    bytes_.assign(statusQuestion);
    done_ = 0;
    statusAsked_ = true;
    askedBeforeStatus_ = asked_;
    progress_ = now;
    this->write(write);
}

void FrameLink::statusReported(std::uint32_t now) {
    answersKnown_ = true;
    progress_ = now;
    statusAsked_ = false;
    // Every question asked before the status has been read, answered or not; those asked since
    // are still to be answered.
    answers_ = std::max(answers_, askedBeforeStatus_);
}

void FrameLink::allAnswered(std::uint32_t now) {
    if (asked_ > answers_ || statusAsked_) {
        answersKnown_ = true;
        progress_ = now;
    }
    answers_ = asked_;
    statusAsked_ = false;
}

std::optional<std::uint32_t> FrameLink::wakeAt() const {
    if (gone_ || writing() || unanswered() <= 1) {
        return std::nullopt;
    }
    if (!answersKnown_) {
        return firstAsked_ + patience;
    }
    if (!statusAsked_) {
        return progress_ + stall;
    }
    return std::nullopt;
}

int FrameLink::answersToCome(std::uint32_t now) const {
    const bool answering = answersKnown_ || !reached(now, firstAsked_ + patience);
    return answering && !gone_ ? unanswered() + (statusAsked_ ? 1 : 0) : 0;
}

void FrameLink::resynchronize(const Writer& write, std::uint32_t now) {
    if (answersKnown_ && !gone_ && !statusAsked_ && !writing() && unanswered() > 0) {
        askStatus(write, now);
    }
}

bool FrameLink::abandon() {
    const bool cut = cutOff();
    if (writing()) {
        // What was cut off asks nothing: neither its frame's question nor the status.
        if (bytes_ == statusQuestion) {
            statusAsked_ = false;
        } else {
            --asked_;
            answers_ = std::min(answers_, asked_);
        }
    }
    done_ = bytes_.size();
    return cut;
}

} // namespace standin::terminal
