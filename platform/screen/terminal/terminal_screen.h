// The screen in a text terminal: the terminal is the desktop, each character cell two square
// pixels; windows and message boxes drawn in cells, their pictures too or, where the terminal
// shows images, as images at its own pixels; keys, focus reports, close signals and size
// changes as input.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "window_manager.h"
#include "colour_mode.h"
#include "compose.h"
#include "encoder.h"
#include "frame_link.h"
#include "gnu_screen.h"
#include "input_decoder.h"
#include "layout.h"
#include "picture_choice.h"
#include "picture_output.h"
#include "terminal_device.h"
#include "terminal_query.h"

namespace standin {

class TerminalScreen final : public Screen {
  public:
    // The colours and the picture are chosen from `colours`, `picture` and what the terminal
    // answers when it is taken.
    TerminalScreen(std::unique_ptr<terminal::TerminalDevice> device,
                   terminal::ColourEvidence colours, terminal::PictureEvidence picture);
    ~TerminalScreen() override;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    int width() override { return layout_.width(); }
    int height() override { return layout_.height(); }
    bool hasDisplay() override { return true; }

    void updateWindow(const WindowState& window) override;
    void removeWindow(std::uintptr_t id) override;
    void setCursorVisible(bool) override {} // the text cursor stays hidden; there is no mouse
    void present(std::uintptr_t window, const PictureView& picture,
                 const RECT& destination) override;
    void messageBox(const std::string& caption, const std::string& text, unsigned type) override;
    bool pollEvent(InputEvent& event) override;
    void waitEvent() override;
    // The program's paced wait between frames: the frame on its way is written meanwhile, and
    // the next one begins as soon as the terminal has room for it.
    void waitPastTick(std::uint32_t tick) override;

  private:
    // Takes the terminal over, at the first call that shows something or waits for input (so
    // that what start-up prints first still goes to the shell's screen), and asks it the
    // start-up questions.
    void takeTerminal();
    // Job control: gives the terminal back, stops, and takes it again once continued.
    void suspend();
    // Takes the terminal again after a stop, drawing it all anew.
    void takeAgain();
    // Tells the device what the terminal is still to answer, for when it gives the terminal
    // back.
    void noteAnswersToCome();

    terminal::ShownWindow* findWindow(std::uintptr_t id);
    // Reads what the terminal and the signals have sent, into pending_.
    void takeInput();
    void readSize(bool reportChange);
    // The pixels of a cell, as the terminal tells them now.
    void readCellPixels();
    // A window's client area moved onto whole cells, so that the picture's margins inside the
    // frame are even, and its drawn frame where the window system's outer rectangle is.
    RECT fitToCells(const RECT& outer, const RECT& client) const;
    // Moves what the window manager decided into the input for the window system.
    void takeManagerChanges();
    // Writes more of the frame on its way, and sends the desktop as it is now once the
    // terminal has room for a new frame.
    void refresh();
    // Drops the oldest key presses while more are waiting than the program should catch up on.
    void dropOldKeys();
    // Looks now and then whether the GNU screen session has a terminal attached.
    void lookAtTheScreenSession();
    // Reports activation where the terminal's focus or screen's attachment has changed it.
    void reportActivity();

    std::unique_ptr<terminal::TerminalDevice> device_;
    terminal::FrameLink link_{false, 0};
    terminal::FrameLink::Writer writer_;
    terminal::Layout layout_;
    wm::WindowManager manager_;
    terminal::Composer composer_;
    terminal::Encoder encoder_;
    terminal::InputDecoder decoder_;
    terminal::ColourEvidence colours_;
    terminal::PictureEvidence pictureEvidence_;
    terminal::PictureOutput pictures_;
    std::string colourNote_; // what decided the colours, for --verbose
    std::optional<terminal::GnuScreenSession> screenSession_; // the one it runs in, if any
    std::uint32_t sessionLookedAt_ = 0;
    terminal::CellGrid grid_;
    std::vector<terminal::ShownWindow> windows_;
    std::unique_ptr<terminal::BoxText> box_; // the message box shown, if any
    std::deque<InputEvent> pending_;
    std::vector<terminal::TerminalInput> decoded_;
    std::string frame_;      // the frame being sent; its room kept from frame to frame
    std::string earlyInput_; // what came with the terminal's answers at the start
    bool taken_ = false;
    bool synchronizedOutput_ = false; // frames are wrapped in synchronized output (mode 2026)
    bool suspendRequested_ = false;   // Ctrl+Z was typed
    bool retakePending_ = false;      // continued, but not in the terminal's foreground yet
    bool active_ = true;   // the window system activates the program when its first window shows
    bool focused_ = true;  // as the terminal's focus reports say
    bool attached_ = true; // the GNU screen session has a terminal
    bool stale_ = true;    // the terminal does not show the desktop as it is now
    int keyBudget_ = 2;    // key presses the program may still take before its next frame
    int focusHold_ = 0;    // frames for which a change of focus waits for the keys before it
};

} // namespace standin
