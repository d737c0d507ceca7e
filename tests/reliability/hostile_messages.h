// Random window messages of the kind that any program can post to another program's windows:
// message numbers from 0 to 0xFFFF with random parameters, half of them drawn from the messages
// that a window procedure acts on, with parameters near the edges of what it reads. Leaves out
// only the messages that rightly end the program. Plain C++ with the messages' numbers, so that
// the Linux tests and the Windows poster draw the same sequence from the same seed.
#pragma once

#include <cstdint>

namespace hostile {

struct Message {
    unsigned message;
    std::uint64_t wParam; // cut to the platform's WPARAM and LPARAM by the poster
    std::uint64_t lParam;
};

enum : unsigned {
    kDestroy = 0x0002,
    kClose = 0x0010,
    kQuit = 0x0012,
    kKeyDown = 0x0100,
    kSysKeyDown = 0x0104,
    kSysCommand = 0x0112,
    kEscape = 0x1B,
    kF4 = 0x73,
    kScClose = 0xF060,
};

// The messages left out: WM_DESTROY, WM_CLOSE and WM_QUIT; Escape's key-down; Alt+F4's
// WM_SYSKEYDOWN; and SC_CLOSE, the close command that Alt+F4 and the close box turn into. A key
// message names its key in the low word of wParam.
inline bool EndsTheProgram(unsigned message, std::uint64_t wParam) {
    switch (message) {
    case kDestroy:
    case kClose:
    case kQuit:
        return true;
    case kKeyDown:
        return (wParam & 0xFFFF) == kEscape;
    case kSysKeyDown:
        return (wParam & 0xFFFF) == kF4;
    case kSysCommand:
        return (wParam & 0xFFF0) == kScClose;
    default:
        return false;
    }
}

class MessageSource {
  public:
    explicit MessageSource(std::uint64_t seed) : state_(seed) {}

    Message Next() {
        for (;;) {
            Message m = Draw();
            if (!EndsTheProgram(m.message, m.wParam)) {
                return m;
            }
        }
    }

  private:
    // splitmix64: small, and the same on every platform.
    std::uint64_t Random() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    Message Draw() {
        // Creation, moves and sizes, activation and focus, painting, keys and characters,
        // commands and system commands, the timer, the mouse, the non-client area and a
        // message of the application's own range.
        static const unsigned known[] = {
            0x0001, 0x0003, 0x0005, 0x0006, 0x0007, 0x0008, 0x000F, 0x0014, 0x0018, 0x001C, 0x0046,
            0x0047, 0x007E, 0x0081, 0x0082, 0x0084, 0x00A0, 0x00A1, 0x0100, 0x0101, 0x0102, 0x0104,
            0x0105, 0x0106, 0x0111, 0x0112, 0x0113, 0x0200, 0x0201, 0x0202, 0x0204, 0x020A, 0x0400,
        };
        // The system commands, without SC_CLOSE: size, move, minimise, maximise, next and
        // previous window, scroll bars, the menus, restore, task list, screen saver, hot key,
        // default, monitor power, context help.
        static const unsigned systemCommands[] = {
            0xF000, 0xF010, 0xF020, 0xF030, 0xF040, 0xF050, 0xF070, 0xF080, 0xF090,
            0xF100, 0xF120, 0xF130, 0xF140, 0xF150, 0xF160, 0xF170, 0xF180,
        };
        Message m;
        const std::uint64_t choice = Random();
        if (choice & 1) {
            m.message = unsigned(Random() & 0xFFFF);
            m.wParam = Random();
        } else {
            m.message = known[Random() % (sizeof known / sizeof known[0])];
            // Half the time a small wParam: key codes on both sides of the 256 keys.
            m.wParam = (choice & 2) ? Random() : Random() % 0x200;
            if (m.message == kSysCommand && (choice & 4)) {
                m.wParam =
                    systemCommands[Random() % (sizeof systemCommands / sizeof systemCommands[0])] |
                    (Random() & 0xF);
            }
        }
        m.lParam = Random();
        return m;
    }

    std::uint64_t state_;
};

} // namespace hostile
