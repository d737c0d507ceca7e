// The headless screen: an in-memory screen whose size, clock, input and faults a test chooses,
// and which records what the program shows on it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "screen/screen.h"
#include "testing.h"
#include "window_manager.h"

namespace standin::headless {

// Exit codes of a run that cannot go on.
constexpr int exitNoInputLeft = 90;   // the program waits for input and none is scripted
constexpr int exitTooManyFrames = 91; // the program went on past its frame limit

// What ends the process when a run cannot go on; by default it leaves with the exit code.
// The reason has been printed on standard error already.
using StopHandler = void (*)(int exitCode, const std::string& reason);
void setStopHandler(StopHandler handler);

// How many Direct3D objects are alive, for the record's samples; the test controls say.
using LiveObjectCount = int (*)();

class HeadlessScreen : public Screen {
  public:
    explicit HeadlessScreen(const testing::HeadlessConfig& config,
                            LiveObjectCount liveObjects = nullptr);

    // The script: input delivered once `frame` presents have been made, clock jumps likewise.
    void queueEvent(int frame, const InputEvent& event);
    void queueClockJump(int frame, std::uint32_t milliseconds);

    int width() override { return width_; }
    int height() override { return height_; }
    bool hasDisplay() override { return true; }
    void updateWindow(const WindowState& window) override;
    void removeWindow(std::uintptr_t id) override;
    void setCursorVisible(bool visible) override { cursorVisible_ = visible; }
    void present(std::uintptr_t window, const PictureView& picture,
                 const RECT& destination) override;
    void messageBox(const std::string& caption, const std::string& text, unsigned type) override;
    bool openMessageBox(const std::string& caption, const std::string& text,
                        unsigned type) override;
    void closeMessageBox() override;
    bool pollEvent(InputEvent& event) override;
    void waitEvent() override;
    std::uint32_t ticks() override;
    // The virtual clock moves only as it is read: nothing to wait for.
    void waitPastTick(std::uint32_t) override {}
    // Whether the configuration makes the call that `fault` names fail.
    bool faultConfigured(Fault fault) const;
    HRESULT deviceState() override;

    int frame() const { return presentCount_; }
    const std::vector<testing::PresentRecord>& presents() const { return presents_; }
    const std::vector<testing::Sample>& samples() const { return samples_; }
    const std::vector<std::string>& notes() const { return notes_; }
    void setPresentHook(testing::PresentHook hook) { presentHook_ = std::move(hook); }
    void addNote(const std::string& line) { notes_.push_back(line); }
    const std::vector<testing::MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
    int cooperativeLevelTests() const { return cooperativeLevelTests_; }
    bool cursorVisible() const { return cursorVisible_; }
    // Desktop, window backgrounds and each shown window's latest picture.
    std::vector<std::uint32_t> composeImage() const;

  private:
    struct ScriptedEvent {
        int frame;
        InputEvent event;
    };
    struct ClockJump {
        int frame;
        std::uint32_t milliseconds;
    };
    // A top-level window as the window system last described it, with its latest picture.
    struct TrackedWindow {
        WindowState state;
        int latestPresent = -1;         // index into presents_, when every present is kept
        testing::PresentRecord picture; // the latest one, when only the latest ones are kept
    };

    void keep(std::uintptr_t window, const PictureView& picture, const RECT& destination);
    void takeSample();
    bool takeScriptedEvent(InputEvent& event);
    void applyDueClockJumps();
    TrackedWindow* findTracked(std::uintptr_t id);
    [[noreturn]] void stop(int exitCode, const std::string& reason);

    testing::HeadlessConfig config_;
    LiveObjectCount liveObjects_;
    int width_;
    int height_;
    std::uint32_t clock_;
    std::deque<ScriptedEvent> script_; // ordered by frame, then by queueing
    std::vector<ClockJump> clockJumps_;
    std::vector<TrackedWindow> windows_; // in the order they first appeared
    std::vector<testing::PresentRecord> presents_;
    int presentCount_ = 0;
    std::vector<testing::Sample> samples_;
    std::vector<std::string> notes_;
    testing::PresentHook presentHook_;
    bool inPresentHook_ = false;
    std::vector<testing::MessageBoxRecord> messageBoxes_;
    std::vector<std::size_t> boxesUp_; // indexes into messageBoxes_, innermost last
    int cooperativeLevelTests_ = 0;
    bool cursorVisible_ = true;
    std::optional<wm::WindowManager> manager_; // when the configuration asks for one
};

} // namespace standin::headless
