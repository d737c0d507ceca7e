// device-watch: the program's own WinMain on the screen that start-up opens, as the demo runs it,
// with a line written to LOG after every present: how many devices Direct3D has made so far, and
// the screen's size. The tests of the real screens read it to see a lost device made anew.
//
//   device-watch LOG [the demo's options]
//
// Each line reads "present N devices D screen WxH".
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "d3d8/stats.h"
#include "forwarding_screen.h"
#include "run_program.h"
#include "screen_table.h"
#include "startup.h"

namespace {

class DeviceWatch : public standin::testing::ForwardingScreen {
  public:
    DeviceWatch(standin::Screen& inner, std::FILE* log) : ForwardingScreen(inner), log_(log) {}

    void present(std::uintptr_t window, const standin::PictureView& picture,
                 const RECT& destination) override {
        inner_.present(window, picture, destination);
        std::fprintf(log_, "present %d devices %d screen %dx%d\n", ++presents_,
                     standin::d3d8::stats().devicesCreated, width(), height());
        std::fflush(log_);
    }

  private:
    std::FILE* log_;
    int presents_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: device-watch LOG [the demo's options]\n", stderr);
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) {
        std::perror(argv[1]);
        return 2;
    }
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    standin::Startup startup = standin::startScreen("device-watch", arguments,
                                                    standin::builtScreens(), std::cout, std::cerr);
    if (!startup.screen) {
        return startup.exitCode;
    }
    DeviceWatch watch(*startup.screen, log);
    const int result = standin::runProgram(watch);
    std::fclose(log);
    return result;
}
