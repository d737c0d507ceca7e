// Window classes: RegisterClassA, GetClassInfoA and UnregisterClassA, with names compared
// without regard to case, and the system's own "MDIClient" class that always exists.
#include <windows.h>

#include <strings.h>

#include "faults.h"
#include "classes.h"
#include "state.h"

namespace standin::win32 {

namespace {

// Keeps the window classes in a list inside the shared window system state. Registering, querying
// and unregistering look a class up through findClass, which prefers the caller's instance and
// falls back to the system's class; findClassForWindow goes further and accepts the name from any
// instance. They reach the list through classes(), which first puts in MDIClient, whose procedure
// passes its messages to DefWindowProcA.
LRESULT CALLBACK mdiClientProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Fills in the system class whenever the list is empty, so code that reads the list directly
// before any call here would not find MDIClient.
std::vector<WindowClass>& classes() {
    auto& list = windowSystem().classes;
    if (list.empty()) {
        WindowClass mdiClient;
        mdiClient.atom = windowSystem().nextAtom++;
        mdiClient.name = "MDIClient";
        mdiClient.description.lpfnWndProc = mdiClientProcedure;
        mdiClient.description.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        mdiClient.system = true;
        mdiClient.needsClientCreateStruct = true;
        list.push_back(mdiClient);
    }
    return list;
}

bool nameMatches(const WindowClass& windowClass, LPCSTR name) {
    // A value that fits in 16 bits is an atom, not a string, and must not be read through.
    if (IS_INTRESOURCE(name)) {
        return windowClass.atom == ATOM(reinterpret_cast<std::uintptr_t>(name));
    }
    return strcasecmp(windowClass.name.c_str(), name) == 0;
}

// The application's class of that name for `instance`, else the system's.
WindowClass* findClass(LPCSTR name, HINSTANCE instance) {
    if (!name) {
        return nullptr;
    }
    WindowClass* systemClass = nullptr;
    for (WindowClass& windowClass : classes()) {
        if (!nameMatches(windowClass, name)) {
            continue;
        }
        if (windowClass.system) {
            // Kept aside rather than returned, since the application's own class of that name may
            // come later in the list and wins.
            systemClass = &windowClass;
        } else if (windowClass.instance == instance) {
            // Points into the vector, so it holds only until a class is registered or removed.
            return &windowClass;
        }
    }
    return systemClass;
}

} // namespace

const WindowClass* findClassForWindow(LPCSTR name, HINSTANCE instance) {
    if (const WindowClass* exact = findClass(name, instance)) {
        return exact;
    }
    // A window may name an application class without its instance.
    for (const WindowClass& windowClass : classes()) {
        if (name && nameMatches(windowClass, name)) {
            return &windowClass;
        }
    }
    return nullptr;
}

} // namespace standin::win32

using namespace standin::win32;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || IS_INTRESOURCE(wndClass->lpszClassName) ||
        !wndClass->lpfnWndProc) {
        return 0;
    }
    // A system class counts as taken for every instance, so "mdiclient" is refused, while two
    // instances may each register the same name.
    if (findClass(wndClass->lpszClassName, wndClass->hInstance) ||
        standin::faultInjected(standin::Fault::RegisterClass)) {
        return 0;
    }
    WindowClass windowClass;
    windowClass.atom = windowSystem().nextAtom++;
    windowClass.name = wndClass->lpszClassName;
    windowClass.instance = wndClass->hInstance;
    windowClass.description = *wndClass;
    // The caller's strings may not outlive this call; the name is kept in the class itself, so the
    // pointers are dropped.
    windowClass.description.lpszClassName = nullptr;
    windowClass.description.lpszMenuName = nullptr;
    classes().push_back(windowClass);
    return windowClass.atom;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass) {
    const WindowClass* windowClass = findClass(className, instance);
    if (!windowClass || !wndClass) {
        return FALSE;
    }
    *wndClass = windowClass->description;
    // The stored description has no name, so the caller gets its own pointer back, or its atom if
    // it asked by atom.
    wndClass->lpszClassName = className;
    return TRUE;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    WindowClass* windowClass = findClass(className, instance);
    if (!windowClass || windowClass->system) {
        return FALSE;
    }
    // As on Windows, a class stays while a window made from it lives.
    for (const auto& window : windowSystem().windows) {
        if (window->alive && window->classAtom == windowClass->atom) {
            return FALSE;
        }
    }
    auto& list = classes();
    // findClass returned a pointer into this same vector, so subtracting data() gives the index to
    // erase. Later classes move down one place, which leaves windows unaffected as they are
    // matched by atom.
    list.erase(list.begin() + (windowClass - list.data()));
    return TRUE;
}
