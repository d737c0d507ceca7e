// The screen in a text terminal: the terminal is the desktop, each character cell two square
// pixels; windows, their pictures and message boxes drawn in cells; keys, focus reports, close
// signals and size changes as input.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "window_manager.h"
#include "compose.h"
#include "encoder.h"
#include "input_decoder.h"
#include "layout.h"
#include "terminal_device.h"

namespace standin {

class TerminalScreen final : public Screen {
  public:
    TerminalScreen(std::unique_ptr<terminal::TerminalDevice> device, terminal::ColourMode colours);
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

  private:
    terminal::ShownWindow* findWindow(std::uintptr_t id);
    // Reads what the terminal and the signals have sent, into pending_.
    void takeInput();
    void readSize(bool reportChange);
    // A client area moved onto whole cells, so that the picture's margins inside the frame are
    // even.
    RECT fitToCells(const RECT& client) const;
    // Moves what the window manager decided into the input for the window system.
    void takeManagerChanges();
    // Sends the desktop as it is now, unless the terminal is still busy with an earlier frame;
    // then it goes once the terminal has taken that one.
    void refresh();
    // Drops the oldest key presses while more are waiting than the program should catch up on.
    void dropOldKeys();

    std::unique_ptr<terminal::TerminalDevice> device_;
    terminal::Layout layout_;
    wm::WindowManager manager_;
    terminal::Composer composer_;
    terminal::Encoder encoder_;
    terminal::InputDecoder decoder_;
    terminal::CellGrid grid_;
    std::vector<terminal::ShownWindow> windows_;
    std::unique_ptr<terminal::BoxText> box_; // the message box shown, if any
    std::deque<InputEvent> pending_;
    std::vector<terminal::TerminalInput> decoded_;
    std::string frame_;               // the frame being sent; its room kept from frame to frame
    std::string earlyInput_;          // what came with the terminal's answers at the start
    bool synchronizedOutput_ = false; // frames are wrapped in synchronized output (mode 2026)
    bool active_ = true; // the window system activates the program when its first window shows
    bool stale_ = true;  // the terminal does not show the desktop as it is now
    int keyBudget_ = 2;  // key presses the program may still take before its next frame
};

} // namespace standin
