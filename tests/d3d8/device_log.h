// Reading device-watch's log (device_watch.cpp): the last present it wrote down.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "support/processes.h"

namespace demo_test {

struct LoggedPresent {
    int present = 0;    // presents made, this one included; 0 before the first
    int devices = 0;    // devices Direct3D had made by then
    std::string screen; // the screen's size, "WxH"
};

inline LoggedPresent LastLoggedPresent(const std::string& log) {
    LoggedPresent last;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        char screen[32] = {};
        LoggedPresent read;
        if (std::sscanf(line.c_str(), "present %d devices %d screen %31s", &read.present,
                        &read.devices, screen) == 3) {
            read.screen = screen;
            last = read;
        }
    }
    return last;
}

} // namespace demo_test
