// The rest of USER32, KERNEL32 and GDI32 that the program needs: the cursor's show counter, the
// module handle, the millisecond tick, Sleep, the system's icons and cursors, and the stock
// brushes.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "screen/screen.h"
#include "state.h"

namespace {

template <class Handle> Handle handleFrom(std::uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

// The classic load address of a 32-bit executable, as good a value as any.
constexpr std::uintptr_t moduleHandle = 0x400000;
constexpr std::uintptr_t firstIcon = 0x60000;
constexpr std::uintptr_t firstCursor = 0x70000;
constexpr std::uintptr_t firstStockObject = 0x80000;

// The resource numbers of the system's icons (IDI_*) and cursors (IDC_*).
constexpr unsigned firstSystemIcon = 32512, lastSystemIcon = 32518;
constexpr unsigned firstSystemCursor = 32512, lastSystemCursor = 32651;

unsigned resourceNumber(LPCSTR name) {
    return IS_INTRESOURCE(name) ? unsigned(reinterpret_cast<std::uintptr_t>(name)) : 0;
}

} // namespace

int WINAPI ShowCursor(BOOL show) {
    int& count = standin::win32::windowSystem().cursorCount;
    count += show ? 1 : -1;
    standin::screen().setCursorVisible(count >= 0);
    return count;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    return moduleName ? nullptr : handleFrom<HMODULE>(moduleHandle);
}

DWORD WINAPI GetTickCount(void) {
    return standin::win32::windowSystem().clock.read(standin::screen());
}

void WINAPI Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    unsigned number = resourceNumber(iconName);
    if (instance || number < firstSystemIcon || number > lastSystemIcon) {
        return nullptr; // the module itself has no icons
    }
    return handleFrom<HICON>(firstIcon + number - firstSystemIcon);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    unsigned number = resourceNumber(cursorName);
    if (instance || number < firstSystemCursor || number > lastSystemCursor) {
        return nullptr;
    }
    return handleFrom<HCURSOR>(firstCursor + number - firstSystemCursor);
}

HGDIOBJ WINAPI GetStockObject(int object) {
    if (object < WHITE_BRUSH || object > NULL_BRUSH) {
        return nullptr; // only the stock brushes exist here
    }
    return handleFrom<HGDIOBJ>(firstStockObject + object);
}
