// The headless screen: frames are counted in presents; scripted input becomes pollable once its
// frame is reached, or at once when the program waits for it; the clock is virtual.
#include "headless_screen.h"

#include <d3d8.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "screen_image.h"

namespace standin::headless {

namespace {

// Simulates a display in memory, driven by a script instead of a user. The number of presents made
// so far is the time base: it decides when scripted events, clock jumps, samples and faults fall
// due. Presenting stores the picture, advances that count and then runs whatever depends on it,
// while polling hands out window manager changes before scripted input. A run that waits with no
// script left, or passes its frame limit, ends the process through the stop handler.
void exitWithCode(int exitCode, const std::string&) {
    std::fflush(nullptr);
    _exit(exitCode);
}

// Shared by every headless screen in the process.
StopHandler stopHandler = exitWithCode;

} // namespace

// Null restores the default handler.
void setStopHandler(StopHandler handler) {
    stopHandler = handler ? handler : exitWithCode;
}

HeadlessScreen::HeadlessScreen(const testing::HeadlessConfig& config, LiveObjectCount liveObjects)
    : config_(config), liveObjects_(liveObjects), width_(config.screenWidth),
      height_(config.screenHeight), clock_(config.startTick) {
    // Without a manager, window changes are only tracked, and no events arise from them.
    if (config.windowManager) {
        manager_.emplace();
        manager_->setScreen(width_, height_);
    }
}

void HeadlessScreen::queueEvent(int frame, const InputEvent& event) {
    // upper_bound finds the first event of a later frame, so events of the same frame keep their
    // queueing order. With frames 1, 3, 5 queued, another 3 goes just before the 5.
    auto later = std::upper_bound(script_.begin(), script_.end(), frame,
                                  [](int f, const ScriptedEvent& e) { return f < e.frame; });
    script_.insert(later, {frame, event});
}

void HeadlessScreen::queueClockJump(int frame, std::uint32_t milliseconds) {
    // Needs no sorting, as applyDueClockJumps looks at the whole list.
    clockJumps_.push_back({frame, milliseconds});
}

void HeadlessScreen::updateWindow(const WindowState& window) {
    if (manager_) {
        manager_->windowChanged(window);
    }
    // A known window keeps its place and its latest picture; only its state is replaced.
    if (TrackedWindow* shown = findTracked(window.id)) {
        shown->state = window;
    } else {
        TrackedWindow added;
        added.state = window;
        windows_.push_back(std::move(added));
    }
}

void HeadlessScreen::removeWindow(std::uintptr_t id) {
    if (manager_) {
        manager_->windowRemoved(id);
    }
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [id](const TrackedWindow& w) { return w.state.id == id; }),
                   windows_.end());
}

void HeadlessScreen::present(std::uintptr_t window, const PictureView& picture,
                             const RECT& destination) {
    // Checked before counting: with maxFrames at 3, three presents succeed and the fourth stops
    // the run.
    if (frame() >= config_.maxFrames) {
        stop(exitTooManyFrames, "the program went on past " + std::to_string(config_.maxFrames) +
                                    " frames (HeadlessConfig::maxFrames)");
    }
    keep(window, picture, destination);
    // The count rises before the sample and the clock jumps, so both see this present as made. The
    // record was stored earlier and carries the tick from before such a jump.
    ++presentCount_;
    if (config_.sampleEvery > 0 && presentCount_ % config_.sampleEvery == 0) {
        takeSample();
    }
    applyDueClockJumps();
    // The flag keeps a present made from within the hook from calling the hook again.
    if (presentHook_ && !inPresentHook_) {
        inPresentHook_ = true;
        presentHook_(presents_.back(), presentCount_);
        inPresentHook_ = false;
    }
}

void HeadlessScreen::keep(std::uintptr_t window, const PictureView& picture,
                          const RECT& destination) {
    // Without every present kept, the one record is overwritten in place: its pixel storage,
    // once grown, is reused by every later present.
    if (config_.keepEveryPresent || presents_.empty()) {
        presents_.emplace_back();
    }
    testing::PresentRecord& record = presents_.back();
    record.window = window;
    record.tick = clock_;
    record.destination = destination;
    record.width = 0;
    record.height = 0;
    record.pixels.clear();
    // A present without a usable picture is still recorded, with size 0 by 0 and no pixels.
    if (picture.pixels && picture.width > 0 && picture.height > 0) {
        record.width = picture.width;
        record.height = picture.height;
        raster::copyPixels(picture, record.pixels);
    }
    if (TrackedWindow* shown = findTracked(window)) {
        // An index survives the growth of presents_, where a pointer would not. When only one
        // record is kept, another window's present overwrites it, so the window needs its own
        // copy.
        if (config_.keepEveryPresent) {
            shown->latestPresent = int(presents_.size()) - 1;
        } else {
            shown->picture = record;
        }
    }
}

void HeadlessScreen::takeSample() {
    testing::Sample sample;
    sample.frame = presentCount_;
    sample.liveObjects = liveObjects_ ? liveObjects_() : 0;
    // The second field of statm: resident pages.
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long long size = 0, resident = 0;
        if (std::fscanf(statm, "%lld %lld", &size, &resident) == 2) {
            // statm counts pages, hence the factor: 2500 pages of 4096 bytes are 10,240,000 bytes.
            sample.residentBytes = resident * sysconf(_SC_PAGESIZE);
        }
        std::fclose(statm);
    }
    samples_.push_back(sample);
}

// Only recorded: it never enters boxesUp_, so no dismissal event refers to it.
void HeadlessScreen::messageBox(const std::string& caption, const std::string& text,
                                unsigned type) {
    messageBoxes_.push_back({caption, text, type, frame()});
}

bool HeadlessScreen::openMessageBox(const std::string& caption, const std::string& text,
                                    unsigned type) {
    messageBoxes_.push_back({caption, text, type, frame(), false});
    boxesUp_.push_back(messageBoxes_.size() - 1);
    return true;
}

void HeadlessScreen::closeMessageBox() {
    // Takes down the innermost box without marking it answered, as the program closed it and not
    // the user.
    if (!boxesUp_.empty()) {
        boxesUp_.pop_back();
    }
}

bool HeadlessScreen::pollEvent(InputEvent& event) {
    // With userAnswersBoxes set, an open box is dismissed at the next poll, ahead of scripted
    // input.
    if (!boxesUp_.empty() && config_.userAnswersBoxes) {
        event = {};
        event.kind = InputKind::BoxDismissed;
    } else if (!takeScriptedEvent(event)) {
        return false;
    }
    // Scripted and automatic dismissals both end here and answer the innermost box. With no box
    // open, a scripted one is simply passed on.
    if (event.kind == InputKind::BoxDismissed && !boxesUp_.empty()) {
        messageBoxes_[boxesUp_.back()].answered = true;
        boxesUp_.pop_back();
    }
    return true;
}

bool HeadlessScreen::takeScriptedEvent(InputEvent& event) {
    if (manager_ && manager_->takeChange(event)) {
        return true;
    }
    // The script is ordered by frame, so if its front is not due, nothing behind it is.
    if (script_.empty() || script_.front().frame > frame()) {
        return false;
    }
    event = script_.front().event;
    script_.pop_front();
    // The size changes only as the event is taken, so the program never sees new dimensions before
    // the event that announces them.
    if (event.kind == InputKind::ScreenResized) {
        width_ = event.width;
        height_ = event.height;
        if (manager_) {
            manager_->setScreen(width_, height_);
        }
    }
    return true;
}

void HeadlessScreen::waitEvent() {
    if (script_.empty()) {
        stop(exitNoInputLeft, "the program waits for input after " + std::to_string(frame()) +
                                  " frames, and no scripted input is left");
    }
    // Nothing else can happen while the program waits, so the next event comes at once.
    script_.front().frame = std::min(script_.front().frame, frame());
}

// Returns the time before the step: starting at 1000 with a step of 5, successive calls give 1000,
// 1005, 1010, unless a jump falls due or a timer period rounds them.
std::uint32_t HeadlessScreen::ticks() {
    applyDueClockJumps();
    std::uint32_t now = clock_;
    clock_ += config_.tickStep;
    if (const std::uint64_t period = config_.timerPeriodMicroseconds) {
        // The timer has ticked every period since the start.
        const std::uint64_t since = std::uint32_t(now - config_.startTick) * std::uint64_t{1000};
        // Rounds down to the last timer tick. With a period of 15625 and 40 ms since the start,
        // 40000 / 15625 is 2, and 31250 / 1000 gives 31. clock_ itself stays unrounded, so small
        // steps still add up.
        now = config_.startTick + std::uint32_t(since / period * period / 1000);
    }
    return now;
}

bool HeadlessScreen::faultConfigured(Fault fault) const {
    return frame() >= config_.faultsFromFrame && config_.faults.contains(fault);
}

HRESULT HeadlessScreen::deviceState() {
    // Each call uses up one configured result; once the list is exhausted, the answer is D3D_OK.
    std::size_t index = std::size_t(cooperativeLevelTests_++);
    return index < config_.cooperativeLevels.size() ? config_.cooperativeLevels[index] : D3D_OK;
}

std::vector<std::uint32_t> HeadlessScreen::composeImage() const {
    std::vector<ComposedWindow> windows;
    for (const TrackedWindow& window : windows_) {
        // Stays null for a window that has not presented a picture. Otherwise it points into this
        // screen's own records, which do not change during the call.
        const testing::PresentRecord* picture = nullptr;
        if (window.latestPresent >= 0) {
            picture = &presents_[std::size_t(window.latestPresent)];
        } else if (!window.picture.pixels.empty()) {
            picture = &window.picture;
        }
        windows.push_back({window.state, picture});
    }
    return composeScreen(width_, height_, windows);
}

void HeadlessScreen::applyDueClockJumps() {
    auto due = [this](const ClockJump& jump) { return jump.frame <= frame(); };
    for (const ClockJump& jump : clockJumps_) {
        if (due(jump)) {
            clock_ += jump.milliseconds;
        }
    }
    // Removed after being applied, so that each jump counts once. Several due together add up.
    clockJumps_.erase(std::remove_if(clockJumps_.begin(), clockJumps_.end(), due),
                      clockJumps_.end());
}

// The pointer holds only until windows_ next gains or loses a window.
HeadlessScreen::TrackedWindow* HeadlessScreen::findTracked(std::uintptr_t id) {
    for (TrackedWindow& window : windows_) {
        if (window.state.id == id) {
            return &window;
        }
    }
    return nullptr;
}

void HeadlessScreen::stop(int exitCode, const std::string& reason) {
    std::fprintf(stderr, "headless screen: %s\n", reason.c_str());
    stopHandler(exitCode, reason);
    // Reached when the handler returns, so the process ends regardless. _exit does not flush the
    // stdio buffers, hence the explicit flush.
    std::fflush(nullptr);
    _exit(exitCode);
}

} // namespace standin::headless
