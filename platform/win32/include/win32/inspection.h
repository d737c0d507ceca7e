// What the window system holds, as the test controls read it: every window ever made (dead ones
// included), the order of siblings, the cursor's show counter, and the messages it hands on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace standin::win32 {

struct WindowRecord {
    std::uintptr_t id = 0;
    std::uintptr_t parent = 0;
    std::string className;
    std::string title;
    DWORD style = 0;
    RECT outer{};     // screen coordinates
    RECT client{};    // screen coordinates
    RECT placement{}; // the outer rectangle in the parent's client coordinates (children)
    bool visible = false;
    bool alive = false; // not destroyed yet
};

// In creation order.
std::vector<WindowRecord> allWindows();
// The children of `parent` (0: the top-level windows), topmost first; empty when there is no
// such window.
std::vector<std::uintptr_t> siblingsTopFirst(std::uintptr_t parent);
// ShowCursor's counter; the cursor shows while it is >= 0.
int cursorCount();

// Where the window system hands a message: to a window's procedure (sent, dispatched or sent by
// an accelerator), or, by DefWindowProcA, to the default procedure.
enum class Delivery { Procedure, DefaultProcedure };
using MessageWatch = std::function<void(Delivery, HWND, UINT, WPARAM, LPARAM)>;
// Called with every message handed on so, as a message spy sees it on Windows; null removes it.
void watchMessages(MessageWatch watch);

} // namespace standin::win32
