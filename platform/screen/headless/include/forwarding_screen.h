// A screen that passes every call on to another one: the base of a test's or a benchmark's
// screen that watches or changes a few calls of a real screen and leaves the rest as they are.
#pragma once

#include <string>

#include "screen/screen.h"

namespace standin::testing {

class ForwardingScreen : public Screen {
  public:
    explicit ForwardingScreen(Screen& inner) : inner_(inner) {}

    int width() override { return inner_.width(); }
    int height() override { return inner_.height(); }
    bool hasDisplay() override { return inner_.hasDisplay(); }
    void updateWindow(const WindowState& window) override { inner_.updateWindow(window); }
    void removeWindow(std::uintptr_t id) override { inner_.removeWindow(id); }
    void setCursorVisible(bool visible) override { inner_.setCursorVisible(visible); }
    void present(std::uintptr_t window, const PictureView& picture,
                 const RECT& destination) override {
        inner_.present(window, picture, destination);
    }
    void messageBox(const std::string& caption, const std::string& text, unsigned type) override {
        inner_.messageBox(caption, text, type);
    }
    bool openMessageBox(const std::string& caption, const std::string& text,
                        unsigned type) override {
        return inner_.openMessageBox(caption, text, type);
    }
    void closeMessageBox() override { inner_.closeMessageBox(); }
    bool pollEvent(InputEvent& event) override { return inner_.pollEvent(event); }
    void waitEvent() override { inner_.waitEvent(); }
    std::uint32_t ticks() override { return inner_.ticks(); }
    void waitPastTick(std::uint32_t tick) override { inner_.waitPastTick(tick); }
    HRESULT deviceState() override { return inner_.deviceState(); }

  protected:
    Screen& inner_;
};

} // namespace standin::testing
