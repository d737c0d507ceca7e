#pragma once

// True when the screen is at least 0.74 times as high as it is wide (4:3 and 5:4 screens, a
// ratio of exactly 0.74 included); 16:10 and 16:9 screens are not tall.
bool IsTallScreen(int screenHeight, int screenWidth);
