/*
 * Checks that a screen counts as tall from a height of 0.74 times its width, and that this choice
 * gives a client height of 480 instead of 400.
 */
#include <gtest/gtest.h>

#include "app/demo.h"
#include "display/tall_screen.h"

namespace {

struct ScreenCase {
    int width;
    int height;
    bool tall;
};

// 1000x740 lies exactly on the limit and 1000x739 just below it.
const ScreenCase kScreens[] = {
    {1024, 768, true},  {1280, 1024, true}, {1000, 740, true},  {1600, 1200, true},
    {1000, 739, false}, {1280, 800, false}, {1366, 768, false}, {1920, 1080, false},
};

} // namespace

TEST(TallScreen, HeightAtLeastPointSevenFourOfTheWidth) {
    for (const ScreenCase& screen : kScreens) {
        EXPECT_EQ(IsTallScreen(screen.height, screen.width), screen.tall)
            << screen.width << "x" << screen.height;
        EXPECT_EQ(ClientHeightForScreen(screen.height, screen.width), screen.tall ? 480 : 400)
            << screen.width << "x" << screen.height;
    }
}

// Merely doubling 2000000000 exceeds a 32-bit int.
TEST(TallScreen, LargeSizesDoNotOverflow) {
    EXPECT_TRUE(IsTallScreen(2000000000, 2000000000));
    EXPECT_FALSE(IsTallScreen(1000000000, 2000000000));
}
