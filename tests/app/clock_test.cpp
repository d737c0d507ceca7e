/*
 * Steps NextClock from 5000000 to the top of the int range and past it.
 */
#include <gtest/gtest.h>

#include "app/demo.h"

TEST(Clock, StepsBy15000AndWrapsAfterStep142832) {
    int clock = 5000000;
    clock = NextClock(clock);
    EXPECT_EQ(clock, 5015000);
    for (int step = 1; step < 142832; ++step) {
        clock = NextClock(clock);
    }
    EXPECT_EQ(clock, 2147480000);
    // 2147495000 exceeds 2147483647, so the result is 2^32 lower.
    EXPECT_EQ(NextClock(clock), -2147472296); // the clock of frame 142834
    EXPECT_EQ(NextClock(-2147472296), -2147457296);
}
