// The keyboard's virtual-key codes (the wParam of WM_KEYDOWN and WM_KEYUP) for the keys SDL
// reports.
#include "virtual_keys.h"

#include <windows.h>

namespace standin::sdl {
namespace {

// One row of the table below, searched by scancode. Several scancodes may share a virtual key, as
// Return and the keypad's Enter do, so a row cannot be read backwards to find which key was
// pressed.
struct KeyPair {
    SDL_Scancode scancode;
    int virtualKey;
};

// Keys whose code does not follow from a range. Left and right modifiers share one code, as
// in the wParam of Windows' key messages.
constexpr KeyPair namedKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_MENU, VK_APPS},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_MUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
};

// Both ends count. The callers turn a code's distance from `first` into a virtual key, so this
// suits only runs where SDL's scancodes and the virtual-key codes rise in the same step.
bool inRange(SDL_Scancode code, SDL_Scancode first, SDL_Scancode last) {
    return code >= first && code <= last;
}

} // namespace

// Tries the layout's letter first, then the physical runs of keys, then the table. Only `sym` and
// `scancode` are read, so modifiers and Num Lock leave the result alone.
int virtualKeyFor(const SDL_Keysym& key) {
    // Letters follow the keyboard layout, as Windows' letter codes do; everything else is
    // the physical key.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        // On a French layout the key in the US Q position reports SDLK_a and gives 'A', not 'Q'.
        // This has to come before the table, since a layout may put a letter on a punctuation key.
        return 'A' + (key.sym - SDLK_a);
    }
    const SDL_Scancode code = key.scancode;
    // Reached when the layout yields no Latin letter, as with a Cyrillic one: the key's US
    // position then names the letter.
    if (inRange(code, SDL_SCANCODE_A, SDL_SCANCODE_Z)) {
        return 'A' + (code - SDL_SCANCODE_A);
    }
    // The digit row runs 1..9, 0, and so do the keypad's digits.
    if (inRange(code, SDL_SCANCODE_1, SDL_SCANCODE_9)) {
        return '1' + (code - SDL_SCANCODE_1);
    }
    // SDL numbers 0 after 9, while '0' comes before '1' in the virtual-key codes, so zero cannot
    // join the run above.
    if (code == SDL_SCANCODE_0) {
        return '0';
    }
    if (inRange(code, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9)) {
        // Keypad 3 lies 2 past SDL_SCANCODE_KP_1, giving VK_NUMPAD0 + 1 + 2, which is VK_NUMPAD3.
        return VK_NUMPAD0 + 1 + (code - SDL_SCANCODE_KP_1);
    }
    if (code == SDL_SCANCODE_KP_0) {
        return VK_NUMPAD0;
    }
    if (inRange(code, SDL_SCANCODE_F1, SDL_SCANCODE_F12)) {
        return VK_F1 + (code - SDL_SCANCODE_F1);
    }
    // A run of its own because SDL's scancodes leave a gap between F12 and F13, filled by other
    // keys such as Print Screen.
    if (inRange(code, SDL_SCANCODE_F13, SDL_SCANCODE_F24)) {
        return VK_F13 + (code - SDL_SCANCODE_F13);
    }
    for (const KeyPair& pair : namedKeys) {
        if (pair.scancode == code) {
            return pair.virtualKey;
        }
    }
    // Zero is no key's virtual-key code, so it can stand for a key found in neither the runs nor
    // the table.
    return 0;
}

} // namespace standin::sdl
