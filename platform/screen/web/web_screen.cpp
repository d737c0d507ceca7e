// The screen in a web browser: the C++ side of the page's desktop (screen/web/desktop.js), which
// draws the windows, takes the browser's events and hands the thread back to the browser.
#include "web_screen.h"
#include "screen/web.h"

#include "rect.h"
#include "screen/web/page_contract.h"
#include "virtual_keys.h"

#include <cmath>

// The page's side, in screen/web/desktop.js.
extern "C" {
int web_open();
void web_close();
int web_desktop_width();
int web_desktop_height();
int web_can_draw();
void web_update_window(std::uintptr_t id, const char* title, const RECT* outer, const RECT* client,
                       int form, int visible, int minimized, int blackBackground);
void web_remove_window(std::uintptr_t id);
void web_set_cursor_visible(int visible);
void web_set_full_screen(int fullScreen);
void web_present(std::uintptr_t window, const std::uint32_t* pixels, int width, int height,
                 const RECT* destination);
void web_message_box(const char* caption, const char* text);
int web_poll_event(void* event);
void web_wait_event();
double web_now();
void web_sleep_until(double milliseconds);
}

namespace standin {
namespace {

using web::PageEvent;
using web::PageEventKind;
using web::PageWindowForm;

bool translate(const PageEvent& page, InputEvent& event) {
    event = InputEvent{};
    event.window = static_cast<std::uint32_t>(page.window);
    switch (static_cast<PageEventKind>(page.kind)) {
    case PageEventKind::keyDown:
    case PageEventKind::keyUp:
        // A key that an input method is composing is text, not a key press.
        if (page.composing) {
            return false;
        }
        event.kind = static_cast<PageEventKind>(page.kind) == PageEventKind::keyDown
                         ? InputKind::KeyDown
                         : InputKind::KeyUp;
        event.virtualKey = web::virtualKeyFor(page.code, page.key);
        event.alt = page.alt != 0;
        return event.virtualKey != 0;
    case PageEventKind::activate:
        event.kind = InputKind::Activate;
        return true;
    case PageEventKind::deactivate:
        event.kind = InputKind::Deactivate;
        return true;
    case PageEventKind::close:
        event.kind = InputKind::Close;
        return true;
    }
    return false;
}

PageWindowForm pageForm(WindowForm form) {
    switch (form) {
    case WindowForm::Framed:
        return PageWindowForm::framed;
    case WindowForm::Borderless:
        return PageWindowForm::borderless;
    case WindowForm::CoversScreen:
        return PageWindowForm::coversScreen;
    }
    return PageWindowForm::framed;
}

// The page's clock, in whole milliseconds.
std::uint32_t nowMs() {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(web_now()));
}

} // namespace

namespace web {

bool mayRunHere(std::string&) {
    return true;
}

std::unique_ptr<Screen> open(std::string& whyNot) {
    if (!web_open()) {
        whyNot = "the page has no element to draw the desktop in";
        return nullptr;
    }
    return std::make_unique<WebScreen>();
}

} // namespace web

WebScreen::WebScreen() {
    manager_.setScreen(web_desktop_width(), web_desktop_height());
}

WebScreen::~WebScreen() {
    web_close();
}

int WebScreen::width() {
    return web_desktop_width();
}

int WebScreen::height() {
    return web_desktop_height();
}

bool WebScreen::hasDisplay() {
    return web_can_draw() != 0;
}

void WebScreen::updateWindow(const WindowState& window) {
    manager_.windowChanged(window);
    web_update_window(window.id, window.title.c_str(), &window.outer, &window.client,
                      static_cast<int>(pageForm(window.form)), window.visible, window.minimized,
                      window.blackBackground);
    std::erase(covering_, window.id);
    if (window.form == WindowForm::CoversScreen && window.visible && !window.minimized) {
        covering_.push_back(window.id);
    }
    followCoveringWindows();
}

void WebScreen::removeWindow(std::uintptr_t id) {
    manager_.windowRemoved(id);
    web_remove_window(id);
    std::erase(covering_, id);
    followCoveringWindows();
}

// When the browser leaves full screen by itself, or refuses it, nothing changes here: the window
// still covers the desktop, which the page shows in the browser's window.
void WebScreen::followCoveringWindows() {
    const bool wanted = !covering_.empty();
    if (wanted != fullScreen_) {
        fullScreen_ = wanted;
        web_set_full_screen(wanted);
    }
}

void WebScreen::setCursorVisible(bool visible) {
    web_set_cursor_visible(visible);
}

void WebScreen::present(std::uintptr_t window, const PictureView& picture,
                        const RECT& destination) {
    if (!isEmptyRect(destination) && picture.width > 0 && picture.height > 0) {
        // The canvas takes bytes in the order red, green, blue, alpha: on a little-endian
        // machine, 0xAABBGGRR.
        pixels_.resize(std::size_t(picture.width) * std::size_t(picture.height));
        std::uint32_t* out = pixels_.data();
        for (int y = 0; y < picture.height; ++y) {
            const std::uint32_t* row = picture.pixels + std::size_t(y) * picture.pitch;
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t pixel = row[x];
                *out++ = 0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) |
                         ((pixel >> 16) & 0xFFu);
            }
        }
        web_present(window, pixels_.data(), picture.width, picture.height, &destination);
    }
    // The browser gets the thread at least once a frame, also when the program does not wait.
    if (!yieldedSincePresent_) {
        yieldToBrowser(web_now());
    }
    yieldedSincePresent_ = false;
}

void WebScreen::messageBox(const std::string& caption, const std::string& text, unsigned) {
    web_message_box(caption.c_str(), text.c_str());
    yieldedSincePresent_ = true;
}

bool WebScreen::pollEvent(InputEvent& event) {
    if (manager_.takeChange(event)) {
        return true;
    }
    PageEvent page;
    while (web_poll_event(&page)) {
        page.code[sizeof page.code - 1] = '\0';
        page.key[sizeof page.key - 1] = '\0';
        if (translate(page, event)) {
            return true;
        }
    }
    return false;
}

void WebScreen::waitEvent() {
    web_wait_event();
    yieldedSincePresent_ = true;
}

std::uint32_t WebScreen::ticks() {
    return nowMs();
}

// The program is waiting for the clock: the browser has the thread until the clock has passed
// `tick`, in one sleep however far that is.
void WebScreen::waitPastTick(std::uint32_t tick) {
    // The start of the millisecond after `tick`, on the page's clock (which does not wrap).
    const double now = web_now();
    const auto nowTick = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now));
    yieldToBrowser(std::floor(now) + double(std::int32_t(tick + 1 - nowTick)));
}

void WebScreen::yieldToBrowser(double until) {
    web_sleep_until(until);
    yieldedSincePresent_ = true;
}

} // namespace standin
