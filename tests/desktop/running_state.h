// The ways the demo can be running when its display goes away (the X server, the Wayland
// compositor), for the tests that take the display from it, with their names in test names.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace demo_test {

enum class Running { Framed, FullScreen, Inactive };

inline std::string RunningName(const ::testing::TestParamInfo<Running>& info) {
    switch (info.param) {
    case Running::Framed:
        return "Framed";
    case Running::FullScreen:
        return "FullScreen";
    case Running::Inactive:
        return "Inactive";
    }
    return "Unknown";
}

} // namespace demo_test
