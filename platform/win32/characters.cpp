// TranslateMessage: the character messages of character keys, for a US keyboard layout.
#include <windows.h>

#include "keyboard.h"
#include "queue.h"

namespace standin::win32 {

namespace {

// Turns key presses into character messages. TranslateMessage hands the key and the Shift, Ctrl
// and Caps Lock states to characterOf, which works out letters, digits and the numeric keypad by
// rule and looks the rest up in the punctuation table. A non-zero answer is posted to the queue as
// WM_CHAR or WM_SYSCHAR.
struct ShiftedPair {
    int virtualKey;
    char plain;
    char shifted;
};

constexpr ShiftedPair punctuation[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},     {VK_MULTIPLY, '*', '*'},
    {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'},    {VK_SPACE, ' ', ' '},      {VK_TAB, '\t', '\t'},
    {VK_RETURN, '\r', '\r'},  {VK_ESCAPE, 0x1B, 0x1B},   {VK_BACK, 0x08, 0x08},
};

// The character a key gives, 0 for none.
int characterOf(int key, bool shift, bool control, bool capsLock) {
    if (key >= 'A' && key <= 'Z') {
        // Ctrl+C gives 'C' - 'A' + 1 = 3, whatever Shift and Caps Lock say.
        if (control) {
            return key - 'A' + 1;
        }
        // Shift and Caps Lock cancel each other: with both, the A key gives 'a'.
        return shift != capsLock ? key : key - 'A' + 'a';
    }
    // Settled before digits and punctuation, so Ctrl+1 gives no character.
    if (control) {
        switch (key) {
        case VK_RETURN:
            return '\n';
        case VK_BACK:
            return 0x7F;
        case VK_ESCAPE:
        case VK_SPACE:
            return key;
        default:
            return 0;
        }
    }
    if (key >= '0' && key <= '9') {
        // Indexed by the digit: Shift+2 takes position 2, '@'.
        return shift ? ")!@#$%^&*("[key - '0'] : key;
    }
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) {
        return '0' + key - VK_NUMPAD0;
    }
    for (const ShiftedPair& pair : punctuation) {
        if (pair.virtualKey == key) {
            return shift ? pair.shifted : pair.plain;
        }
    }
    return 0;
}

} // namespace

} // namespace standin::win32

BOOL WINAPI TranslateMessage(const MSG* msg) {
    using namespace standin::win32;
    if (!msg) {
        return FALSE;
    }
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        int character = characterOf(int(msg->wParam & 0xFF), keyHeld(VK_SHIFT), keyHeld(VK_CONTROL),
                                    GetKeyState(VK_CAPITAL) & 1);
        if (character) {
            UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            postToQueue(msg->hwnd, message, WPARAM(character), msg->lParam);
        }
        // TRUE means a key message, not that a character was posted: F1 posts nothing and still
        // gets TRUE.
        return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}
