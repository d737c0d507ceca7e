// The virtual-key codes by their VK_ names, from the stand-in's windows.h.
#include "key_names.h"

#include <windows.h>

namespace standin {
namespace {

// Translates between VK_ names and key codes in both directions from one constant table. The macro
// writes each name twice: # takes it unexpanded, giving the text "VK_BACK", while the plain use
// becomes the value from windows.h. Both lookups walk the table from the top, and the span exposes
// the same table. The table lives as long as the program, so returned pointers and spans stay
// valid and need no freeing.
#define STANDIN_KEY(name)                                                                          \
    { #name, name }
// A new key needs one line here and a definition in windows.h. No entry may have code 0, because
// virtualKeyNamed returns 0 for an unknown name.
constexpr KeyName keyNames[] = {
    STANDIN_KEY(VK_BACK),
    STANDIN_KEY(VK_TAB),
    STANDIN_KEY(VK_CLEAR),
    STANDIN_KEY(VK_RETURN),
    STANDIN_KEY(VK_SHIFT),
    STANDIN_KEY(VK_CONTROL),
    STANDIN_KEY(VK_MENU),
    STANDIN_KEY(VK_PAUSE),
    STANDIN_KEY(VK_CAPITAL),
    STANDIN_KEY(VK_ESCAPE),
    STANDIN_KEY(VK_SPACE),
    STANDIN_KEY(VK_PRIOR),
    STANDIN_KEY(VK_NEXT),
    STANDIN_KEY(VK_END),
    STANDIN_KEY(VK_HOME),
    STANDIN_KEY(VK_LEFT),
    STANDIN_KEY(VK_UP),
    STANDIN_KEY(VK_RIGHT),
    STANDIN_KEY(VK_DOWN),
    STANDIN_KEY(VK_SNAPSHOT),
    STANDIN_KEY(VK_INSERT),
    STANDIN_KEY(VK_DELETE),
    STANDIN_KEY(VK_LWIN),
    STANDIN_KEY(VK_RWIN),
    STANDIN_KEY(VK_APPS),
    STANDIN_KEY(VK_NUMPAD0),
    STANDIN_KEY(VK_MULTIPLY),
    STANDIN_KEY(VK_ADD),
    STANDIN_KEY(VK_SEPARATOR),
    STANDIN_KEY(VK_SUBTRACT),
    STANDIN_KEY(VK_DECIMAL),
    STANDIN_KEY(VK_DIVIDE),
    STANDIN_KEY(VK_F1),
    STANDIN_KEY(VK_F4),
    STANDIN_KEY(VK_F10),
    STANDIN_KEY(VK_F12),
    STANDIN_KEY(VK_F13),
    STANDIN_KEY(VK_F24),
    STANDIN_KEY(VK_NUMLOCK),
    STANDIN_KEY(VK_SCROLL),
    STANDIN_KEY(VK_LSHIFT),
    STANDIN_KEY(VK_RSHIFT),
    STANDIN_KEY(VK_LCONTROL),
    STANDIN_KEY(VK_RCONTROL),
    STANDIN_KEY(VK_LMENU),
    STANDIN_KEY(VK_RMENU),
    STANDIN_KEY(VK_VOLUME_MUTE),
    STANDIN_KEY(VK_VOLUME_DOWN),
    STANDIN_KEY(VK_VOLUME_UP),
    STANDIN_KEY(VK_MEDIA_NEXT_TRACK),
    STANDIN_KEY(VK_MEDIA_PREV_TRACK),
    STANDIN_KEY(VK_MEDIA_STOP),
    STANDIN_KEY(VK_MEDIA_PLAY_PAUSE),
    STANDIN_KEY(VK_OEM_1),
    STANDIN_KEY(VK_OEM_PLUS),
    STANDIN_KEY(VK_OEM_COMMA),
    STANDIN_KEY(VK_OEM_MINUS),
    STANDIN_KEY(VK_OEM_PERIOD),
    STANDIN_KEY(VK_OEM_2),
    STANDIN_KEY(VK_OEM_3),
    STANDIN_KEY(VK_OEM_4),
    STANDIN_KEY(VK_OEM_5),
    STANDIN_KEY(VK_OEM_6),
    STANDIN_KEY(VK_OEM_7),
    STANDIN_KEY(VK_OEM_102),
};
#undef STANDIN_KEY

} // namespace

std::span<const KeyName> virtualKeyNames() {
    return keyNames;
}

// Case and prefix both count: "VK_F4" finds its code, while "vk_f4" and "F4" give 0.
unsigned virtualKeyNamed(std::string_view name) {
    for (const KeyName& key : keyNames) {
        if (name == key.name) {
            return key.code;
        }
    }
    return 0;
}

const char* virtualKeyName(unsigned code) {
    // Should two names share a code, the one listed first wins.
    for (const KeyName& key : keyNames) {
        if (key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

} // namespace standin
