// The terminal screen's pictures at the terminal's own pixels, per frame: the demo's consecutive
// frames stretched to the pixels of the window's cells on a 160x50 terminal of 10x20-pixel
// cells (framed, and in full screen), then sent as kitty's images (through shared memory, or
// compressed in the commands, as over a link) or encoded as sixel, by the screen's own encoder
// and, where the build has it, by libsixel beside it (its palette chosen for each frame, 256
// colours, no diffusion; the picture handed to it as RGB bytes, untimed). Beside the time, the
// bytes a frame sends.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#if BENCH_HAVE_LIBSIXEL
#include <sixel/sixel.h>
#endif

#include "compose.h"
#include "kitty_images.h"
#include "pixel_picture.h"
#include "sixel_encoder.h"
#include "support/frame_sequence.h"

namespace {

using namespace standin::terminal;

constexpr int kFrames = 60;
constexpr int kFirstFrame = 100; // past the start, where every frame is like the next
constexpr int kColumns = 160, kRows = 50;
constexpr PixelSize kCell{10, 20};

const std::vector<std::vector<std::uint32_t>>& Frames() {
    static const std::vector<std::vector<std::uint32_t>> frames =
        demo_test::FramesOfTheSequence(kFirstFrame, kFrames);
    return frames;
}

// The demo's window on the 160x50 terminal: its client area framed and centred as the program
// places it, or the whole desktop.
struct PictureDesktop {
    Layout layout;
    ShownWindow window;
    CellBox cells;
};

PictureDesktop MakePictureDesktop(bool fullScreen) {
    PictureDesktop d;
    const ClientSize client = referenceClient(kColumns, kRows);
    d.layout = {kColumns, kRows, fittingFactor(kColumns, kRows, client)};
    d.window.state.id = 1;
    d.window.state.visible = true;
    if (fullScreen) {
        d.window.state.client = {0, 0, d.layout.width(), d.layout.height()};
    } else {
        const LONG x = (d.layout.width() - client.width) / 2;
        const LONG y = (d.layout.height() - client.height) / 2;
        d.window.state.client = {x, y, x + client.width, y + client.height};
    }
    d.window.destination = d.window.state.client;
    d.window.pictureWidth = 320;
    d.window.pictureHeight = 200;
    d.cells = standin::raster::intersect(clientCells(d.window.state.client, d.layout.factor),
                                         {0, 0, kColumns, kRows});
    return d;
}

enum Sender { KittySharedMemory, KittyCompressed, Sixel, Libsixel };

#if BENCH_HAVE_LIBSIXEL
int Append(char* data, int size, void* out) {
    static_cast<std::string*>(out)->append(data, std::size_t(size));
    return size;
}
#endif

void TerminalPicture(benchmark::State& state) {
    const Sender sender = Sender(state.range(0));
    PictureDesktop d = MakePictureDesktop(state.range(1) != 0);
    PixelPicture picture;
    KittyImages kitty(sender == KittySharedMemory);
    SixelEncoder sixel;
    std::string out, why;
    std::vector<unsigned char> rgb;
#if BENCH_HAVE_LIBSIXEL
    sixel_output_t* output = nullptr;
    sixel_output_new(&output, Append, &out, nullptr);
    sixel_output_set_encode_policy(output, SIXEL_ENCODEPOLICY_FAST);
#else
    if (sender == Libsixel) {
        state.SkipWithError("built without libsixel (libsixel-dev)");
        return;
    }
#endif
    int k = 0;
    std::size_t sent = 0;
    for (auto _ : state) {
        d.window.pixels = Frames()[std::size_t(k)];
        k = (k + 1) % kFrames;
        out.clear();
        stretchToPixels(d.window, d.layout, kCell, d.cells, picture, sender >= Sixel);
        switch (sender) {
        case KittySharedMemory:
        case KittyCompressed:
            if (!kitty.show(1, picture, out, why)) {
                state.SkipWithError(why.c_str());
                return;
            }
            break;
        case Sixel:
            sixel.encode(picture, kCell.height, out);
            break;
        case Libsixel:
#if BENCH_HAVE_LIBSIXEL
        {
            state.PauseTiming();
            rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
            unsigned char* p = rgb.data();
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const std::uint32_t pixel = picture.row(y)[x];
                    *p++ = static_cast<unsigned char>(pixel >> 16);
                    *p++ = static_cast<unsigned char>(pixel >> 8);
                    *p++ = static_cast<unsigned char>(pixel);
                }
            }
            state.ResumeTiming();
            sixel_dither_t* dither = nullptr;
            sixel_dither_new(&dither, 256, nullptr);
            sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
            sixel_dither_initialize(dither, rgb.data(), picture.width, picture.height,
                                    SIXEL_PIXELFORMAT_RGB888, SIXEL_LARGE_AUTO, SIXEL_REP_AUTO,
                                    SIXEL_QUALITY_AUTO);
            sixel_encode(rgb.data(), picture.width, picture.height, 3, dither, output);
            sixel_dither_unref(dither);
        }
#endif
        break;
        }
        sent += out.size();
        benchmark::DoNotOptimize(out.data());
    }
#if BENCH_HAVE_LIBSIXEL
    sixel_output_unref(output);
#endif
    state.counters["bytes"] = double(sent) / double(state.iterations());
    state.counters["pixels"] = double(picture.width) * double(picture.height);
}
// sender (0 kitty through shared memory, 1 kitty compressed, 2 sixel, 3 libsixel), full screen
BENCHMARK(TerminalPicture)
    ->ArgNames({"sender", "full"})
    ->Args({KittySharedMemory, 0})
    ->Args({KittySharedMemory, 1})
    ->Args({KittyCompressed, 0})
    ->Args({KittyCompressed, 1})
    ->Args({Sixel, 0})
    ->Args({Sixel, 1})
    ->Args({Libsixel, 0})
    ->Args({Libsixel, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
