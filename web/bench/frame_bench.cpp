// RenderFrame in WebAssembly, beside the native demo-bench's SteadyFrame: the same steady frame
// (clock 5000000 on a device past its first frame) on the headless screen, timed with the
// browser's clock. Prints one line per repetition and the median, in microseconds per frame.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/window.h"
#include "display/display.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "testing.h"

int main() {
    constexpr int kSteadyClock = 5000000;
    constexpr int kRepetitions = 7;
    constexpr int kFrames = 1000;

    standin::testing::useHeadlessScreen({});
    CWindow window("frame-bench", 640, 400);
    CDisplay display(&window, 320, 200);
    display.Init();
    if (!display.device) {
        std::puts("frame-bench: no device");
        return 1;
    }
    auto scene = std::make_unique<Scene>();
    BuildScene(*scene, display);
    RenderFrame(*scene, display, kSteadyClock);

    std::vector<double> perFrame;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        // The page gets its thread back between repetitions, as the demo gives it every frame.
        emscripten_sleep(0);
        const double start = emscripten_get_now();
        for (int frame = 0; frame < kFrames; ++frame) {
            RenderFrame(*scene, display, kSteadyClock);
        }
        const double microseconds = (emscripten_get_now() - start) * 1000.0 / kFrames;
        perFrame.push_back(microseconds);
        std::printf("RenderFrame %.1f us\n", microseconds);
    }
    std::sort(perFrame.begin(), perFrame.end());
    std::printf("RenderFrame median %.1f us\n", perFrame[perFrame.size() / 2]);
    return 0;
}
