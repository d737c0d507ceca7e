// The screen in a text terminal: the desktop on the character cells, frames sent as they
// change, keys and signals as input events.
#include "terminal_screen.h"
#include "screen/terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "rect.h"
#include "colour_mode.h"
#include "terminal_query.h"

namespace standin {

using namespace terminal;

namespace {

// The program takes one message per frame. Key presses reach it at most this many per frame
// (or per wait for input), and at most this many wait in all: a paste into the terminal drops
// the oldest rather than holding the program for minutes.
constexpr int keysPerFrame = 2;
constexpr int waitingKeys = 16;

} // namespace

bool terminal::mayRunHere(std::string& whyNot) {
    return TerminalDevice::available(whyNot);
}

std::unique_ptr<Screen> terminal::open(std::string& whyNot) {
    if (!TerminalDevice::available(whyNot)) {
        return nullptr;
    }
    // Said while the terminal is still the shell's, so that it stays readable.
    const ColourChoice colours = chooseColourMode(gatherColourEvidence());
    if (!colours.warning.empty()) {
        std::fprintf(stderr, "%s\n", colours.warning.c_str());
    }
    std::unique_ptr<TerminalDevice> device = TerminalDevice::open(whyNot);
    if (!device) {
        return nullptr;
    }
    return std::make_unique<TerminalScreen>(std::move(device), colours.mode);
}

TerminalScreen::TerminalScreen(std::unique_ptr<TerminalDevice> device, ColourMode colours)
    : device_(std::move(device)),
      manager_([this](const RECT& client) { return fitToCells(client); }), encoder_(colours) {
    // A terminal that answers nothing delays the start by no more than this.
    constexpr int answerWait = 100;
    earlyInput_ = device_->ask(terminalQuestions(), allAnswered, answerWait);
    const TerminalAnswers answers = takeAnswers(earlyInput_);
    synchronizedOutput_ = answers.synchronizedOutput;
    device_->setSynchronizedOutput(synchronizedOutput_);
    if (answers.blockColumns && *answers.blockColumns > 1) {
        composer_.useNarrowGlyphs(); // East Asian ambiguous characters drawn wide
        encoder_.useBlanksOnly();
    }
    readSize(false);
    refresh();
}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::readSize(bool reportChange) {
    int columns = 0, rows = 0;
    if (!device_->size(columns, rows)) {
        // A terminal that does not tell its size keeps the one it had, or gets a VT100's.
        columns = layout_.columns > 0 ? layout_.columns : 80;
        rows = layout_.rows > 0 ? layout_.rows : 24;
    }
    if (columns == layout_.columns && rows == layout_.rows) {
        return;
    }
    // The factor fits the window a desktop of this shape is made for, and any framed window
    // already shown.
    ClientSize client = referenceClient(columns, rows);
    for (const ShownWindow& window : windows_) {
        if (window.state.visible && window.state.form == WindowForm::Framed) {
            client.width = std::max(client.width, rectWidth(window.state.client));
            client.height = std::max(client.height, rectHeight(window.state.client));
        }
    }
    const Layout before = layout_;
    layout_ = {columns, rows, fittingFactor(columns, rows, client)};
    stale_ = true;
    if (!reportChange ||
        (layout_.width() == before.width() && layout_.height() == before.height())) {
        manager_.setScreen(layout_.width(), layout_.height());
        return;
    }
    InputEvent resized;
    resized.kind = InputKind::ScreenResized;
    resized.width = layout_.width();
    resized.height = layout_.height();
    pending_.push_back(resized);
    manager_.setScreen(layout_.width(), layout_.height());
}

RECT TerminalScreen::fitToCells(const RECT& client) const {
    const LONG dy = evenVerticalMove(client.top, client.bottom, 0, layout_.factor, layout_.rows);
    return {client.left, client.top + dy, client.right, client.bottom + dy};
}

void TerminalScreen::takeManagerChanges() {
    InputEvent change;
    while (manager_.takeChange(change)) {
        pending_.push_back(change);
    }
}

ShownWindow* TerminalScreen::findWindow(std::uintptr_t id) {
    for (ShownWindow& window : windows_) {
        if (window.state.id == id) {
            return &window;
        }
    }
    return nullptr;
}

void TerminalScreen::updateWindow(const WindowState& window) {
    ShownWindow* shown = findWindow(window.id);
    if (!shown) {
        windows_.push_back({});
        shown = &windows_.back();
    }
    shown->state = window;
    shown->title = decodeUtf8(window.title);
    stale_ = true;
    manager_.windowChanged(window);
}

void TerminalScreen::removeWindow(std::uintptr_t id) {
    std::erase_if(windows_, [id](const ShownWindow& window) { return window.state.id == id; });
    manager_.windowRemoved(id);
    stale_ = true;
}

void TerminalScreen::present(std::uintptr_t window, const PictureView& picture,
                             const RECT& destination) {
    ShownWindow* shown = findWindow(window);
    if (!shown || isEmptyRect(destination) || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    raster::copyPixels(picture, shown->pixels);
    shown->pictureWidth = picture.width;
    shown->pictureHeight = picture.height;
    shown->destination = destination;
    stale_ = true;
    keyBudget_ = keysPerFrame;
    refresh();
}

void TerminalScreen::refresh() {
    if (device_->busy()) {
        device_->flush();
        if (device_->busy()) {
            return; // the terminal is behind: this picture is dropped for a later one
        }
    }
    if (!stale_) {
        return;
    }
    composer_.compose(layout_, windows_, encoder_.mode(), box_.get(), grid_);
    // Where the terminal takes it, the frame shows only once it has come whole.
    constexpr std::string_view beginFrame = "\x1b[?2026h", endFrame = "\x1b[?2026l";
    frame_.assign(synchronizedOutput_ ? beginFrame : "");
    const std::size_t start = frame_.size();
    encoder_.encode(grid_, frame_);
    stale_ = false;
    if (frame_.size() > start) {
        if (synchronizedOutput_) {
            frame_ += endFrame;
        }
        device_->send(std::move(frame_));
    }
}

void TerminalScreen::takeInput() {
    const TerminalDevice::Signals signals = device_->takeSignals();
    if (signals.resize || signals.redraw) {
        encoder_.forget(); // the terminal may have moved or dropped what it showed
        stale_ = true;
        readSize(true);
    }
    if (signals.close) {
        InputEvent close;
        close.kind = InputKind::Close;
        pending_.push_back(close);
    }
    decoded_.clear();
    std::string bytes = std::move(earlyInput_);
    earlyInput_.clear();
    bytes += device_->read();
    if (!bytes.empty()) {
        decoder_.feed(bytes, ticks(), decoded_);
    }
    decoder_.expire(ticks(), decoded_);
    for (const TerminalInput& input : decoded_) {
        InputEvent event;
        switch (input.kind) {
        case TerminalInput::Key:
            // A terminal tells only that a key was pressed: it goes up at once.
            event.kind = InputKind::KeyDown;
            event.virtualKey = input.virtualKey;
            event.alt = input.alt;
            pending_.push_back(event);
            event.kind = InputKind::KeyUp;
            pending_.push_back(event);
            break;
        case TerminalInput::FocusIn:
        case TerminalInput::FocusOut:
            if ((input.kind == TerminalInput::FocusIn) != active_) {
                active_ = !active_;
                event.kind = active_ ? InputKind::Activate : InputKind::Deactivate;
                pending_.push_back(event);
            }
            break;
        case TerminalInput::Interrupt:
            event.kind = InputKind::Close;
            pending_.push_back(event);
            break;
        }
    }
    dropOldKeys();
}

void TerminalScreen::dropOldKeys() {
    int keys = int(std::count_if(pending_.begin(), pending_.end(), [](const InputEvent& event) {
        return event.kind == InputKind::KeyDown;
    }));
    for (auto it = pending_.begin(); keys > waitingKeys && it != pending_.end();) {
        if (it->kind == InputKind::KeyDown) {
            it = pending_.erase(it); // and the key's going up, which follows it
            if (it != pending_.end() && it->kind == InputKind::KeyUp) {
                it = pending_.erase(it);
            }
            --keys;
        } else {
            ++it;
        }
    }
}

bool TerminalScreen::pollEvent(InputEvent& event) {
    // Between the program's calls, so that a change it makes in several steps has been told in
    // full.
    takeManagerChanges();
    refresh();
    if (pending_.empty()) {
        takeInput();
    }
    if (pending_.empty()) {
        return false;
    }
    if (pending_.front().kind == InputKind::KeyDown) {
        if (keyBudget_ == 0) {
            return false; // the next frame's
        }
        --keyBudget_;
    }
    event = pending_.front();
    pending_.pop_front();
    return true;
}

void TerminalScreen::waitEvent() {
    keyBudget_ = keysPerFrame;
    takeManagerChanges();
    for (;;) {
        if (pending_.empty()) {
            takeInput();
        }
        // After the input: a resize that leaves the desktop's size as it was is drawn too.
        refresh();
        if (!pending_.empty()) {
            return;
        }
        int timeout = -1;
        if (const auto deadline = decoder_.deadline()) {
            timeout = std::max(0, int(std::int32_t(*deadline - ticks()))) + 1;
        }
        device_->wait(timeout);
    }
}

void TerminalScreen::messageBox(const std::string& caption, const std::string& text,
                                unsigned /*type*/) {
    box_ = std::make_unique<BoxText>(BoxText{caption, text});
    stale_ = true;
    // A modal loop of its own: Enter or Escape dismiss the box, and so does a close request,
    // which still reaches the program afterwards. Other keys are typed at the box and go no
    // further; other input (focus, size) waits until the box is gone.
    std::deque<InputEvent> held;
    for (bool dismissed = false; !dismissed;) {
        waitEvent();
        while (!pending_.empty() && !dismissed) {
            const InputEvent event = pending_.front();
            pending_.pop_front();
            if (event.kind == InputKind::KeyDown &&
                (event.virtualKey == VK_RETURN || event.virtualKey == VK_ESCAPE)) {
                dismissed = true;
                // Its key going up belongs to the box too.
                if (!pending_.empty() && pending_.front().kind == InputKind::KeyUp) {
                    pending_.pop_front();
                }
            } else if (event.kind == InputKind::Close) {
                dismissed = true;
                held.push_back(event);
            } else if (event.kind != InputKind::KeyDown && event.kind != InputKind::KeyUp) {
                held.push_back(event);
            }
        }
    }
    pending_.insert(pending_.begin(), held.begin(), held.end());
    box_.reset();
    stale_ = true;
    refresh();
}

} // namespace standin
