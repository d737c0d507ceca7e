// Small helpers on the RECT type that the window system and the screens share.
#pragma once

#include <windows.h>

#include "raster/image.h"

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

// The rasterizer's rectangle for a RECT: both are half-open, right and bottom outside.
inline raster::Rect toRasterRect(const RECT& rect) {
    return {int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

} // namespace standin
