// render-frame: draws one frame of the demo for a given animation clock and writes the 320x200
// back buffer as a PNG file.
//
//   render-frame --clock N [--first] --out FILE.png
//
// Without --first the frame is drawn as the running program draws every frame after its first
// (camera and projection set by the frame before); with --first as the first frame on a new
// device, under the device's initial identity camera.
#include <windows.h>
#include <d3d8.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/demo.h"
#include "app/window.h"
#include "display/display.h"
#include "frame_image.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "tool_screen.h"

namespace {

struct Options {
    int clock = 0;
    bool first = false;
    std::string out;
};

const char kUsage[] = "usage: render-frame --clock N [--first] --out FILE.png\n";

bool ParseClock(const char* text, int& clock) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < -2147483648LL ||
        value > 2147483647LL) {
        return false;
    }
    clock = int(value);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    bool haveClock = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--first") {
            options.first = true;
        } else if ((arg == "--clock" || arg == "--out") && i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "--out") {
                options.out = value;
            } else if (!ParseClock(value, options.clock)) {
                error = std::string("the clock must be a 32-bit integer, not '") + value + "'";
                return false;
            } else {
                haveClock = true;
            }
        } else {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
    }
    if (!haveClock) {
        error = "--clock is missing";
    } else if (options.out.empty()) {
        error = "--out is missing";
    }
    return error.empty();
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "render-frame: %s\n", message.c_str());
    if (code == 2) {
        std::fputs(kUsage, stderr);
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        return Fail(2, error);
    }

    // An output file that cannot be made is a bad argument; a failure while writing it is not.
    if (std::FILE* probe = std::fopen(options.out.c_str(), "wb")) {
        std::fclose(probe);
    } else {
        return Fail(2, "cannot write " + options.out + ": " + std::strerror(errno));
    }

    PrepareToolScreen();
    CWindow window(g_title, 640, 400);
    CDisplay display(&window, g_backBufferWidth, g_backBufferHeight);
    display.Init();
    if (!display.device) {
        return Fail(1, "no Direct3D device");
    }

    std::unique_ptr<Scene> scene(new Scene);
    BuildScene(*scene, display);
    if (!options.first) {
        RenderFrame(*scene, display, options.clock); // sets the camera for the frame that counts
    }
    RenderFrame(*scene, display, options.clock);

    FrameImage image;
    bool written =
        ReadBackBuffer(display.device, image, error) && WritePng(options.out, image, error);
    ReleaseScene(*scene);
    if (!written) {
        return Fail(1, error);
    }
    return 0;
}
