// Controls that tests and tools use to drive the headless screen and to read what it recorded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "faults.h"
#include "screen/screen.h"
#include "win32/inspection.h"

namespace standin::testing {

struct HeadlessConfig {
    int screenWidth = 1024;
    int screenHeight = 768;
    std::uint32_t startTick = 100000;
    // How far the virtual clock moves on every GetTickCount read.
    std::uint32_t tickStep = 1;
    // The system timer's period in microseconds, 0 for none: GetTickCount then gives the
    // millisecond of the last timer tick, as on Windows, whose timer ticks every 15625 by
    // default.
    std::uint32_t timerPeriodMicroseconds = 0;
    // The calls that fail (platform/faults.h).
    FaultSet faults;
    // The faults take effect once this many presents have been made (0: from the start),
    // so that a test can make a device rebuild fail rather than the program's start.
    int faultsFromFrame = 0;
    // Results of successive TestCooperativeLevel calls; D3D_OK once the script has run out.
    std::vector<HRESULT> cooperativeLevels;
    // A program still running after this many presents is stopped as a failed test.
    int maxFrames = 2000;
    // The record keeps every presented picture; without it only the counts and each window's
    // latest picture, so that a run of any length takes the same memory.
    bool keepEveryPresent = true;
    // Every this many presents (0: never) the record takes a sample of the process's resident
    // memory and the live Direct3D objects.
    int sampleEvery = 0;
    // The user answers each message box as soon as it is up; without it a box stays up until
    // the script answers it (answerMessageBox), so that input can arrive while it is up.
    bool userAnswersBoxes = true;
    // The screen is its own window manager, with the policy the terminal and the web page follow
    // (a covering window covers a resized screen again, other windows are centred on it).
    // Without it the screen leaves every window where the window system put it.
    bool windowManager = false;
};

// Makes a fresh headless screen the current screen, and returns it (for runProgram). Call before
// WinMain.
Screen& useHeadlessScreen(const HeadlessConfig& config);

// Input, delivered once `frame` presents have been made (0: before the first one). Events of the
// same frame arrive in the order they were queued. When the program waits for input, the next
// queued event is delivered at once, whatever its frame.
void keyDown(int frame, int virtualKey, bool alt = false);
void keyUp(int frame, int virtualKey, bool alt = false);
void pressKey(int frame, int virtualKey, bool alt = false); // down, then up
void pressAltEnter(int frame);                              // Alt down, Return down/up, Alt up
void setActive(int frame, bool active);
void activateByClick(int frame); // the user clicks a window of the inactive application
void closeWindow(int frame);
void minimizeWindow(int frame);
void restoreWindow(int frame);
void resizeClient(int frame, const RECT& clientOnScreen);
void resizeScreen(int frame, int width, int height);
// The user answers the message box that is up (nothing happens when none is).
void answerMessageBox(int frame);
// A slow frame: the virtual clock jumps ahead by `milliseconds` once `frame` presents are made.
void advanceClock(int frame, std::uint32_t milliseconds);

using WindowRecord = win32::WindowRecord;

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    unsigned type = 0;
    int frame = 0; // presents made before the box was shown
    // The user dismissed it; false when the program's quit request ended it first.
    bool answered = true;
};

struct PresentRecord {
    std::uintptr_t window = 0; // the top-level window
    std::uint32_t tick = 0;    // the virtual clock when the present arrived
    RECT destination{};        // screen coordinates
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // X8R8G8B8, width * height
};

struct Sample {
    int frame = 0;                  // presents made when the sample was taken
    std::int64_t residentBytes = 0; // the process's resident memory
    int liveObjects = 0;            // as in Record::liveObjects
};

struct Record {
    std::vector<WindowRecord> windows; // every window ever created, in creation order
    std::vector<MessageBoxRecord> messageBoxes;
    // Every present, or only the latest one without HeadlessConfig::keepEveryPresent.
    std::vector<PresentRecord> presents;
    int presentCount = 0; // presents made, kept or not
    std::vector<Sample> samples;
    std::vector<std::string> notes; // written by the program's side of a test, see note()
    int cursorCount = 0;            // ShowCursor's counter; the cursor shows while it is >= 0
    int cooperativeLevelTests = 0;
    int direct3dCreated = 0;
    int devicesCreated = 0;
    int liveObjects = 0; // Direct3D objects, devices and resources not yet released
    // The composed screen: desktop, windows' backgrounds and presented pictures.
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<std::uint32_t> screenImage;
};

// What the headless screen has recorded so far (in this process).
Record record();
// The children of `parent` (0: the top-level windows), top of the z-order first.
std::vector<std::uintptr_t> siblingsTopFirst(std::uintptr_t parent);

// Called after every present with the present (its picture is valid during the call) and the
// number of presents made so far: what a test does between two frames of the running program,
// such as posting messages as another program would, or checking the picture. Null removes it.
using PresentHook = std::function<void(const PresentRecord& present, int frame)>;
void onPresent(PresentHook hook);
// Called with every message the window system hands to a window procedure or, through
// DefWindowProcA, to the default procedure, as a message spy sees them; null removes it.
using win32::Delivery;
using win32::MessageWatch;
void watchMessages(MessageWatch watch);
// Adds a line to the record's notes, so that code running beside the program in an isolated
// run can hand what it found back to the test.
void note(const std::string& line);

struct IsolatedRun {
    bool exited = false; // the child ended normally (not by a signal)
    int exitCode = -1;
    int signal = 0;
    std::string failure; // why the child did not finish, if it did not
    Record record;
};

// Runs `program` (typically a call of WinMain after the controls above) in a child process with
// a fresh program state, and returns its exit code and everything it recorded.
IsolatedRun runIsolated(const std::function<int()>& program);

} // namespace standin::testing
