// The window classes that CreateWindowExA looks up.
#pragma once

#include <windows.h>

#include "state.h"

namespace standin::win32 {

// The class a new window of that name (or atom) is made from: the application's class for
// `instance`, else any class of that name, the system's included; null when there is none.
const WindowClass* findClassForWindow(LPCSTR name, HINSTANCE instance);

} // namespace standin::win32
