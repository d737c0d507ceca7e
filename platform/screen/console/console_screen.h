// A screen for a system without a display: it shows nothing and reports no input, so Direct3D
// finds no adapter and the program's message boxes go to standard error.
#pragma once

#include <string>

#include "screen/screen.h"

namespace standin {

class ConsoleScreen : public Screen {
  public:
    int width() override { return 0; }
    int height() override { return 0; }
    bool hasDisplay() override { return false; }

    void updateWindow(const WindowState&) override {}
    void removeWindow(std::uintptr_t) override {}
    void setCursorVisible(bool) override {}
    void present(std::uintptr_t, const PictureView&, const RECT&) override {}

    // Printed as "caption: text" lines.
    void messageBox(const std::string& caption, const std::string& text, unsigned type) override;

    bool pollEvent(InputEvent&) override { return false; }
    // Nothing will ever arrive: sleeps a little so that a waiting program does not spin.
    void waitEvent() override;
};

} // namespace standin
