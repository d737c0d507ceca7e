// The test controls: a fresh headless screen, its scripted input and clock, and the record of
// what the window system, Direct3D and the screen saw.
#include "testing.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "d3d8/stats.h"
#include "faults.h"
#include "headless_screen.h"
#include "win32/inspection.h"

namespace standin::testing {

namespace {

// Owns the screen, while setScreen keeps only a bare pointer to it. Null until useHeadlessScreen
// is called.
std::unique_ptr<headless::HeadlessScreen> current;

// For the controls that make no sense without a screen. configuredFault and record test the
// pointer themselves and work without one.
headless::HeadlessScreen& headlessScreen() {
    if (!current) {
        std::fputs("standin::testing: call useHeadlessScreen before scripting input\n", stderr);
        std::abort();
    }
    return *current;
}

void queue(int frame, InputKind kind, int virtualKey = 0, bool alt = false) {
    InputEvent event;
    event.kind = kind;
    event.virtualKey = virtualKey;
    event.alt = alt;
    headlessScreen().queueEvent(frame, event);
}

// Looks at the current screen on each call, so it follows a replacement of the screen and reports
// no fault when there is none.
bool configuredFault(Fault fault) {
    return current && current->faultConfigured(fault);
}

int liveDirect3DObjects() {
    return d3d8::stats().liveObjects;
}

} // namespace

Screen& useHeadlessScreen(const HeadlessConfig& config) {
    auto fresh = std::make_unique<headless::HeadlessScreen>(config, liveDirect3DObjects);
    // The new screen is registered before the assignment below destroys the old one, so the
    // pointer held by setScreen does not dangle in between.
    setScreen(fresh.get());
    current = std::move(fresh);
    setFaultCheck(configuredFault);
    return *current;
}

void keyDown(int frame, int virtualKey, bool alt) {
    queue(frame, InputKind::KeyDown, virtualKey, alt);
}

void keyUp(int frame, int virtualKey, bool alt) {
    queue(frame, InputKind::KeyUp, virtualKey, alt);
}

void pressKey(int frame, int virtualKey, bool alt) {
    keyDown(frame, virtualKey, alt);
    keyUp(frame, virtualKey, alt);
}

// Queues four events for one frame: Alt down, Return down, Return up, Alt up. The first three
// carry the alt flag; the last does not, because Alt is no longer held once it is released.
void pressAltEnter(int frame) {
    keyDown(frame, VK_MENU, true);
    pressKey(frame, VK_RETURN, true);
    keyUp(frame, VK_MENU);
}

void setActive(int frame, bool active) {
    queue(frame, active ? InputKind::Activate : InputKind::Deactivate);
}

// Differs from setActive(frame, true) only in the click flag, which queue has no parameter for.
void activateByClick(int frame) {
    InputEvent event;
    event.kind = InputKind::Activate;
    event.click = true;
    headlessScreen().queueEvent(frame, event);
}

void closeWindow(int frame) {
    queue(frame, InputKind::Close);
}
void minimizeWindow(int frame) {
    queue(frame, InputKind::Minimize);
}
void restoreWindow(int frame) {
    queue(frame, InputKind::Restore);
}

void resizeClient(int frame, const RECT& clientOnScreen) {
    InputEvent event;
    event.kind = InputKind::Resize;
    event.rect = clientOnScreen;
    headlessScreen().queueEvent(frame, event);
}

void resizeScreen(int frame, int width, int height) {
    InputEvent event;
    event.kind = InputKind::ScreenResized;
    event.width = width;
    event.height = height;
    headlessScreen().queueEvent(frame, event);
}

void answerMessageBox(int frame) {
    queue(frame, InputKind::BoxDismissed);
}

// A clock jump is not an input event and has its own queueing call on the screen.
void advanceClock(int frame, std::uint32_t milliseconds) {
    headlessScreen().queueClockJump(frame, milliseconds);
}

void onPresent(PresentHook hook) {
    headlessScreen().setPresentHook(std::move(hook));
}

// The watch goes to the window system rather than to the screen, so unlike onPresent it needs no
// earlier call of useHeadlessScreen.
void watchMessages(MessageWatch watch) {
    win32::watchMessages(std::move(watch));
}

void note(const std::string& line) {
    headlessScreen().addNote(line);
}

std::vector<std::uintptr_t> siblingsTopFirst(std::uintptr_t parent) {
    return win32::siblingsTopFirst(parent);
}

// Collects a snapshot from three places: the window system, the Direct3D counters and the screen.
// The first two are read even without a headless screen; the remaining fields then keep their
// defaults. In an isolated run this is called in the child just before it exits.
Record record() {
    Record result;
    result.windows = win32::allWindows();
    result.cursorCount = win32::cursorCount();
    d3d8::Stats stats = d3d8::stats();
    result.direct3dCreated = stats.direct3dCreated;
    result.devicesCreated = stats.devicesCreated;
    result.liveObjects = stats.liveObjects;
    if (current) {
        result.messageBoxes = current->messageBoxes();
        result.presents = current->presents();
        result.presentCount = current->frame();
        result.samples = current->samples();
        result.notes = current->notes();
        result.cooperativeLevelTests = current->cooperativeLevelTests();
        result.screenWidth = current->width();
        result.screenHeight = current->height();
        // The image is composed at this moment from the windows as they are now, not stored at the
        // last present.
        result.screenImage = current->composeImage();
    }
    return result;
}

} // namespace standin::testing
