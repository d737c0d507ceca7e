/*
 * Compares height / width with 37/50 by cross-multiplying in 64-bit integers, so the boundary is
 * exact and the products cannot overflow.
 */
#include "display/tall_screen.h"

bool IsTallScreen(int screenHeight, int screenWidth) {
    return 50LL * screenHeight >= 37LL * screenWidth;
}
