// The present through SDL into a real window, next to a memset and a memcpy of the window's
// pixels in the same run (the goal: a present within 1.3 times that). It needs a display, for
// example: xvfb-run -s "-screen 0 1920x1080x24" build/bench/demo-bench --benchmark_filter=Sdl
#include <benchmark/benchmark.h>

#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "screen/sdl.h"

namespace {

using standin::sdl::PresentPath;

// One screen at a time: each one owns SDL's video subsystem.
standin::Screen* openScreen(PresentPath path) {
    static std::unique_ptr<standin::Screen> screen;
    static PresentPath openedPath = PresentPath::Automatic;
    if (!screen || openedPath != path) {
        screen.reset();
        std::string whyNot;
        screen = standin::sdl::open(whyNot, path);
        openedPath = path;
    }
    return screen.get();
}

// A 320x200 picture with some detail, so that every source pixel differs from its neighbour.
std::vector<std::uint32_t> makePicture() {
    std::vector<std::uint32_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            pixels[y * 320 + x] = static_cast<std::uint32_t>(x * 0x010305 + y * 0x030100);
        }
    }
    return pixels;
}

void SdlPresent(benchmark::State& state, PresentPath path) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    standin::Screen* screen = openScreen(path);
    if (!screen) {
        state.SkipWithError("no display");
        return;
    }
    if (screen->width() < width || screen->height() < height) {
        state.SkipWithError("the screen is smaller than the window");
        return;
    }
    standin::WindowState window;
    window.id = 1;
    window.title = "present benchmark";
    window.form = standin::WindowForm::Borderless;
    window.outer = window.client = {0, 0, width, height};
    window.visible = true;
    window.blackBackground = true;
    screen->updateWindow(window);

    const std::vector<std::uint32_t> pixels = makePicture();
    const standin::PictureView picture{pixels.data(), 320, 200, 320};
    standin::InputEvent event;
    for (int frame = 0; frame < 10; ++frame) { // the window appears and settles
        while (screen->pollEvent(event)) {
        }
        screen->present(window.id, picture, window.client);
    }
    for (auto _ : state) {
        screen->present(window.id, picture, window.client);
    }
    state.SetBytesProcessed(state.iterations() * width * height * 4);
    screen->removeWindow(window.id);
}

// The X server scales the picture: exactly at 640x400 and 1280x800; at 1920x1080 the picture is
// stretched here and handed over at the window's size.
BENCHMARK_CAPTURE(SdlPresent, ServerScaled, PresentPath::ServerScaled)
    ->Args({640, 400})
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SdlPresent, WindowSurface, PresentPath::WindowSurface)
    ->Args({640, 400})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SdlPresent, Renderer, PresentPath::Renderer)
    ->Args({640, 400})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The floor under any software present through SDL's window surface: a memset of the surface
// in place of the stretch, and SDL's copy to the X server.
void SdlPresentFloorMemsetAndUpdate(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (!openScreen(PresentPath::WindowSurface)) { // SDL's video is up while a screen is open
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window =
        SDL_CreateWindow("present floor", 0, 0, width, height, SDL_WINDOW_BORDERLESS);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        state.SkipWithError("no window surface");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        std::memset(surface->pixels, ++value, static_cast<std::size_t>(surface->pitch) * height);
        SDL_UpdateWindowSurface(window);
    }
    state.SetBytesProcessed(state.iterations() * width * height * 4);
    SDL_DestroyWindow(window);
}
BENCHMARK(SdlPresentFloorMemsetAndUpdate)
    ->Args({640, 400})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The yardstick: writing every pixel of the window once and copying it once.
void SdlPresentYardstickMemsetMemcpy(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<char> window(bytes);
    std::vector<char> copy(bytes);
    int value = 0;
    for (auto _ : state) {
        std::memset(window.data(), ++value, bytes);
        std::memcpy(copy.data(), window.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(SdlPresentYardstickMemsetMemcpy)
    ->Args({640, 400})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
