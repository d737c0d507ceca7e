// failed-registration: the program's own WinMain with the registration of its window class
// failing, as RegisterClassA can fail while no such class exists, and every message box it shows
// reported on standard output once it has returned, one line each:
//
//   box "CAPTION" "TEXT": quit pending before: yes|no, result N, quit pending after: yes|no
//
// The program reaches RegisterClassA and MessageBoxA through the pointers of its import table.
// This file defines those two pointers itself, so that the linker takes them in place of
// user32's: RegisterClassA fails, and MessageBoxA is user32's own box with a report around it.
#include <windows.h>

#include <cstdio>

namespace {

using MessageBoxFunction = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);

ATOM WINAPI FailingRegisterClassA(const WNDCLASSA*) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

bool QuitPending() {
    MSG message;
    return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

int WINAPI ReportingMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    static const auto user32Box = reinterpret_cast<MessageBoxFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MessageBoxA")));
    const bool before = QuitPending();
    const int result = user32Box(owner, text, caption, type);
    std::printf("box \"%s\" \"%s\": quit pending before: %s, result %d, quit pending after: %s\n",
                caption, text, YesNo(before), result, YesNo(QuitPending()));
    std::fflush(stdout);
    return result;
}

} // namespace

// The import table's entries, by the names the 32-bit import libraries give them.
extern "C" {
void* registerClassEntry __asm__("__imp__RegisterClassA@4") =
    reinterpret_cast<void*>(&FailingRegisterClassA);
void* messageBoxEntry __asm__("__imp__MessageBoxA@16") =
    reinterpret_cast<void*>(&ReportingMessageBoxA);
}

int main() {
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
