// The screen in a text terminal: the desktop on the character cells, frames sent as they
// change, keys and signals as input events.
#include "terminal_screen.h"
#include "screen/terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "rect.h"
#include "colour_mode.h"
#include "shared_frames.h"
#include "terminal_query.h"
#include "verbose.h"

namespace standin {

using namespace terminal;

namespace {

// The program takes one message per frame. Key presses reach it at most this many per frame
// (or per wait for input), and at most this many wait in all: a paste into the terminal drops
// the oldest rather than holding the program for minutes.
constexpr int keysPerFrame = 2;
constexpr int waitingKeys = 16;
// A change of focus that comes after a key press waits this many frames for each such key, by
// which the program has taken the key's messages: Alt+Enter sent together with a focus report
// still toggles the window, which an inactive program would not do.
constexpr int framesPerKey = 3;
// The most cells the desktop takes of a terminal: more than a 8K monitor's terminal in a small
// font, and still a frame of some megabytes.
struct TerminalSize {
    int columns, rows;
};
constexpr TerminalSize largestTerminal = {1024, 512};
// A terminal that answers nothing delays the start by no more than this, in milliseconds: long
// enough for one far away (ssh over a slow link) or busy starting to answer them all.
constexpr int answerWait = 500;
// How often a program continued in the background looks whether it has the terminal's
// foreground, and one in GNU screen whether its session has a terminal attached, in
// milliseconds.
constexpr std::uint32_t foregroundPoll = 50;
constexpr std::uint32_t sessionLook = 1000;

} // namespace

bool terminal::mayRunHere(std::string& whyNot) {
    return TerminalDevice::available(whyNot);
}

std::unique_ptr<Screen> terminal::open(std::string& whyNot) {
    if (!TerminalDevice::available(whyNot)) {
        return nullptr;
    }
    ColourEvidence colours = gatherColourEvidence();
    PictureEvidence picture =
        gatherPictureEvidence(colours.term, colours.tmux, colours.screenWindow);
    // Said while the terminal is still the shell's, so that it stays readable; the colours and
    // the picture are chosen once the terminal has been asked.
    for (const std::string& warning :
         {chooseColourMode(colours).warning, choosePicture(picture).warning}) {
        if (!warning.empty()) {
            std::fprintf(stderr, "%s\n", warning.c_str());
        }
    }
    std::unique_ptr<TerminalDevice> device = TerminalDevice::open(whyNot);
    if (!device) {
        return nullptr;
    }
    return std::make_unique<TerminalScreen>(std::move(device), std::move(colours),
                                            std::move(picture));
}

TerminalScreen::TerminalScreen(std::unique_ptr<TerminalDevice> device, ColourEvidence colours,
                               PictureEvidence picture)
    : device_(std::move(device)),
      manager_([this](const RECT& outer, const RECT& client) { return fitToCells(outer, client); }),
      encoder_(ColourMode::Palette256), colours_(std::move(colours)),
      pictureEvidence_(std::move(picture)), screenSession_(GnuScreenSession::find()) {
    writer_ = [this](const char* data, std::size_t size) { return device_->write(data, size); };
    readSize(false);
}

TerminalScreen::~TerminalScreen() {
    if (taken_) {
        // Nothing interrupts the end from here on; the device gives the terminal back.
        device_->holdSignals();
        device_->setCutOff(link_.abandon());
        noteAnswersToCome();
    }
    device_.reset();
    // Told on the shell's screen, now that the terminal is the shell's again.
    if (taken_ && verbose()) {
        std::fprintf(stderr, "%s: the terminal screen's colours: %s\n",
                     program_invocation_short_name, colourNote_.c_str());
        for (const std::string& note : pictures_.notes()) {
            std::fprintf(stderr, "%s: the terminal screen: %s\n", program_invocation_short_name,
                         note.c_str());
        }
    }
}

void TerminalScreen::takeTerminal() {
    if (taken_) {
        return;
    }
    taken_ = true;
    device_->take();
    QuestionsAsked asked;
    asked.colours = asksColours(colours_);
    asked.images = asksImages(pictureEvidence_);
    std::optional<SharedMemoryProbe> probe;
    if (asked.images) {
        asked.sharedMemoryProbe = probe.emplace().name();
    }
    earlyInput_ = device_->ask(terminalQuestions(asked), allAnswered, answerWait);
    probe.reset();
    // A terminal that answered at once is paced by its answers from the first frame; one whose
    // answer comes later, from then on.
    link_ = FrameLink(allAnswered(earlyInput_), ticks());
    const TerminalAnswers answers = takeAnswers(earlyInput_);
    colours_.answers = answers.colours;
    const ColourChoice colours = chooseColourMode(colours_);
    colourNote_ = std::string(colourModeName(colours.mode)) + ", since " + colours.reason;
    encoder_ = Encoder(colours.mode);
    pictureEvidence_.answers = answers.images;
    pictures_.start(choosePicture(pictureEvidence_), answers.images);
    device_->setUndo(pictures_.undo());
    readCellPixels();
    synchronizedOutput_ = answers.synchronizedOutput;
    device_->setSynchronizedOutput(synchronizedOutput_);
    if (answers.blockColumns && *answers.blockColumns > 1) {
        composer_.useNarrowGlyphs(); // East Asian ambiguous characters drawn wide
        encoder_.useBlanksOnly();
    }
    stale_ = true;
}

void TerminalScreen::noteAnswersToCome() {
    const int toCome = link_.answersToCome(ticks());
    device_->setAnswersToCome(toCome, toCome > 0 || link_.answersKnown());
}

void TerminalScreen::suspend() {
    // A program continued in the background has left the terminal to the shell already.
    if (device_->held() && !retakePending_) {
        device_->setCutOff(link_.abandon());
        noteAnswersToCome();
        if (device_->giveBack()) {
            link_.allAnswered(ticks());
        }
    }
    device_->stopProcess();
    // The continue that woke it is this stop's.
    const TerminalDevice::Signals meanwhile = device_->takeSignals();
    if (meanwhile.close) {
        InputEvent close;
        close.kind = InputKind::Close;
        pending_.push_back(close);
    }
    takeAgain();
}

void TerminalScreen::takeAgain() {
    // The shell may continue a job before it hands it the terminal: until the program is in the
    // terminal's foreground, the terminal stays the shell's and nothing is drawn.
    retakePending_ = !device_->takeAgain();
    if (retakePending_) {
        return;
    }
    link_.resynchronize(writer_, ticks());
    encoder_.forget(); // the terminal shows none of the frame
    pictures_.forget();
    stale_ = true;
    readSize(true);
}

void TerminalScreen::readCellPixels() {
    int columns = 0, rows = 0, width = 0, height = 0;
    std::optional<PixelSize> terminalPixels;
    if (device_->size(columns, rows, &width, &height) && width > 0 && height > 0) {
        terminalPixels = PixelSize{width, height};
    }
    pictures_.setCellPixels(cellPixels(terminalPixels, columns, rows, pictureEvidence_.answers));
}

void TerminalScreen::readSize(bool reportChange) {
    int columns = 0, rows = 0;
    if (!device_->size(columns, rows)) {
        // A terminal that does not tell its size keeps the one it had, or gets a VT100's.
        columns = layout_.columns > 0 ? layout_.columns : 80;
        rows = layout_.rows > 0 ? layout_.rows : 24;
    }
    if (taken_) {
        readCellPixels(); // a font's size can change with the terminal's
    }
    // A terminal larger than that shows the desktop in its top left cells.
    columns = std::min(columns, largestTerminal.columns);
    rows = std::min(rows, largestTerminal.rows);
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

RECT TerminalScreen::fitToCells(const RECT& outer, const RECT& client) const {
    // The frame is drawn as one row above the client area (the title) and one below, where the
    // window system's is its caption and border above and a border below: the drawn window
    // takes the middle of the window system's, so that a window centred there looks centred.
    const LONG above = client.top - outer.top, below = outer.bottom - client.bottom;
    const LONG dy = evenVerticalMove(client.top, client.bottom, -(above - below) / 2,
                                     layout_.factor, layout_.rows);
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
    takeTerminal();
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
    takeTerminal();
    ShownWindow* shown = findWindow(window);
    if (!shown || isEmptyRect(destination) || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    raster::copyPixels(picture, shown->pixels);
    ++shown->presented;
    shown->pictureWidth = picture.width;
    shown->pictureHeight = picture.height;
    shown->destination = destination;
    stale_ = true;
    keyBudget_ = keysPerFrame;
    if (focusHold_ > 0) {
        --focusHold_;
    }
    refresh();
}

void TerminalScreen::refresh() {
    if (!taken_ || retakePending_ || !device_->held()) {
        return;
    }
    link_.write(writer_);
    if (stale_ && link_.mayBegin(ticks())) {
        pictures_.place(windows_, layout_, box_ != nullptr);
        composer_.compose(layout_, windows_, encoder_.mode(), box_.get(), grid_);
        // Where the terminal takes it, the frame shows only once it has come whole.
        constexpr std::string_view beginFrame = "\x1b[?2026h", endFrame = "\x1b[?2026l";
        frame_.assign(synchronizedOutput_ ? beginFrame : "");
        const std::size_t start = frame_.size();
        if (pictures_.clearsFirst()) {
            frame_ += "\x1b[0m\x1b[2J"; // sixel's pixels go only with the cells under them
            encoder_.forget();
        }
        encoder_.encode(grid_, frame_);
        if (pictures_.append(windows_, frame_)) {
            encoder_.forgetCursor(); // it is where the images left it
        }
        stale_ = false;
        if (frame_.size() > start) {
            if (synchronizedOutput_) {
                frame_ += endFrame;
            }
            link_.begin(frame_, writer_, ticks());
        }
    } else if (stale_ && link_.shouldAskStatus(ticks())) {
        link_.askStatus(writer_, ticks());
    }
    device_->setCutOff(link_.cutOff());
    noteAnswersToCome();
}

void TerminalScreen::takeInput() {
    const TerminalDevice::Signals signals = device_->takeSignals();
    if (signals.stop) {
        suspend();
    } else if (signals.continued || retakePending_) {
        takeAgain(); // after a stop it did not see (SIGSTOP): the shell may have drawn over it
    }
    if (signals.resize) {
        encoder_.forget(); // the terminal may have moved or dropped what it showed
        pictures_.forget();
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
    lookAtTheScreenSession();
    for (const TerminalInput& input : decoded_) {
        InputEvent event;
        switch (input.kind) {
        case TerminalInput::Key: {
            // A terminal tells only that a key was pressed: it goes up at once.
            event.kind = InputKind::KeyDown;
            event.virtualKey = input.virtualKey;
            event.alt = input.alt;
            // F11, the full-screen key of many programs, is Alt+Enter: every terminal sends it,
            // where some keep Alt+Enter for themselves.
            constexpr int f11 = VK_F1 + 10;
            if (input.virtualKey == f11 && !input.alt) {
                event.virtualKey = VK_RETURN;
                event.alt = true;
            }
            pending_.push_back(event);
            event.kind = InputKind::KeyUp;
            pending_.push_back(event);
            break;
        }
        case TerminalInput::FocusIn:
        case TerminalInput::FocusOut:
            focused_ = input.kind == TerminalInput::FocusIn;
            reportActivity();
            break;
        case TerminalInput::Interrupt:
            event.kind = InputKind::Close;
            pending_.push_back(event);
            break;
        case TerminalInput::Suspend:
            suspendRequested_ = true;
            break;
        case TerminalInput::DeviceAttributes:
            link_.answered(ticks());
            break;
        case TerminalInput::StatusReport:
            link_.statusReported(ticks());
            break;
        case TerminalInput::ImageError:
            if (pictures_.imageError(input.image, input.text)) {
                encoder_.forget(); // the pictures in half blocks, over what the images left
                stale_ = true;
            }
            break;
        }
    }
    dropOldKeys();
    noteAnswersToCome();
    if (suspendRequested_) {
        suspendRequested_ = false;
        suspend();
    }
}

void TerminalScreen::lookAtTheScreenSession() {
    if (!screenSession_ || std::int32_t(ticks() - sessionLookedAt_) < std::int32_t(sessionLook)) {
        return;
    }
    sessionLookedAt_ = ticks();
    attached_ = screenSession_->attached();
    reportActivity();
}

void TerminalScreen::reportActivity() {
    if ((focused_ && attached_) != active_) {
        active_ = !active_;
        InputEvent event;
        event.kind = active_ ? InputKind::Activate : InputKind::Deactivate;
        pending_.push_back(event);
    }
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
    takeTerminal();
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
    const InputKind next = pending_.front().kind;
    if (next == InputKind::KeyDown) {
        if (keyBudget_ == 0) {
            return false; // the next frame's
        }
        --keyBudget_;
        focusHold_ = std::min(focusHold_ + framesPerKey, keysPerFrame * framesPerKey);
    }
    if ((next == InputKind::Activate || next == InputKind::Deactivate) && focusHold_ > 0) {
        return false; // after the keys before it have been taken
    }
    event = pending_.front();
    pending_.pop_front();
    return true;
}

void TerminalScreen::waitEvent() {
    takeTerminal();
    keyBudget_ = keysPerFrame;
    focusHold_ = 0; // the program waits: it has taken every message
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
        auto waitUntil = [&](std::uint32_t deadline) {
            const int left = std::max(0, int(std::int32_t(deadline - ticks()))) + 1;
            timeout = timeout < 0 ? left : std::min(timeout, left);
        };
        if (const auto deadline = decoder_.deadline()) {
            waitUntil(*deadline);
        }
        if (const auto wakeAt = link_.wakeAt(); wakeAt && stale_) {
            waitUntil(*wakeAt); // a frame waits for a terminal that may not answer
        }
        if (retakePending_) {
            waitUntil(ticks() + foregroundPoll); // no signal says when the shell hands it over
        }
        if (screenSession_) {
            waitUntil(sessionLookedAt_ + sessionLook); // nor when screen is attached again
        }
        device_->wait(timeout, link_.writing());
    }
}

void TerminalScreen::waitPastTick(std::uint32_t tick) {
    if (!taken_) {
        Screen::waitPastTick(tick);
        return;
    }
    for (;;) {
        refresh();
        const std::int32_t left = std::int32_t(tick - ticks());
        if (left < 0) {
            return;
        }
        // Input matters here only to a picture that waits for the terminal's answer; keys are
        // read once the wait is over, when the program turns to its messages.
        const bool waitingForAnswer = stale_ && !link_.writing();
        if (device_->wait(left + 1, link_.writing(), waitingForAnswer)) {
            takeInput();
        }
    }
}

void TerminalScreen::messageBox(const std::string& caption, const std::string& text,
                                unsigned /*type*/) {
    takeTerminal();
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
