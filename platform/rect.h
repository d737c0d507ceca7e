// Small helpers on the RECT type that the window system and the screens share.
#pragma once

#include <windows.h>

namespace standin {

inline bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline LONG rectWidth(const RECT& rect) {
    return rect.right - rect.left;
}

inline LONG rectHeight(const RECT& rect) {
    return rect.bottom - rect.top;
}

inline bool isEmptyRect(const RECT& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

} // namespace standin
