// Key messages and the key state: GetKeyState. Left and right Shift, Control and Alt are not told
// apart: their messages and states are those of VK_SHIFT, VK_CONTROL and VK_MENU.
#include "keyboard.h"

#include <array>

namespace standin::win32 {

namespace {

struct KeyState {
    std::array<bool, 256> physical{}; // as the screen reports the keys
    std::array<bool, 256> held{};     // as the messages taken so far report them
    std::array<bool, 256> toggled{};
};

KeyState& keys() {
    static KeyState state;
    return state;
}

int sharedKey(int virtualKey) {
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return virtualKey & 0xFF;
    }
}

constexpr DWORD contextBit = 1u << 29;
constexpr DWORD previousStateBit = 1u << 30;
constexpr DWORD transitionBit = 1u << 31;

} // namespace

MSG keyMessage(const InputEvent& event, HWND target) {
    int key = sharedKey(event.virtualKey);
    bool down = event.kind == InputKind::KeyDown;
    bool wasDown = keys().physical[key];
    keys().physical[key] = down;
    bool alt = event.alt || keys().physical[VK_MENU];
    bool system = alt || key == VK_MENU || key == VK_F10;

    DWORD bits = 1; // the repeat count
    if (alt) {
        bits |= contextBit;
    }
    if (wasDown || !down) {
        bits |= previousStateBit;
    }
    if (!down) {
        bits |= transitionBit;
    }
    MSG message{};
    message.hwnd = target;
    message.message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    message.wParam = WPARAM(key);
    message.lParam = LPARAM(bits);
    return message;
}

void keyMessageTaken(const MSG& message) {
    bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (!down && !up) {
        return;
    }
    int key = sharedKey(int(message.wParam));
    if (down && !(DWORD(message.lParam) & previousStateBit)) {
        keys().toggled[key] = !keys().toggled[key];
    }
    keys().held[key] = down;
}

bool keyHeld(int virtualKey) {
    return keys().held[sharedKey(virtualKey)];
}

} // namespace standin::win32

short WINAPI GetKeyState(int virtKey) {
    using namespace standin::win32;
    int key = sharedKey(virtKey);
    // Down sets the high-order bits, as on Windows; the lowest bit is the toggle.
    int state = keys().toggled[key] ? 1 : 0;
    if (keys().held[key]) {
        state |= 0xFF80;
    }
    return short(state);
}
