// Comparing and printing RECTs in test expectations: EXPECT_EQ(rect, (RECT{0, 0, 10, 10})).
#pragma once

#include <windows.h>

#include <ostream>

#include "rect.h"

inline bool operator==(const RECT& a, const RECT& b) {
    return standin::sameRect(a, b);
}

inline void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
