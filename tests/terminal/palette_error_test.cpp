// How far the 256-colour picture lies from the 24-bit one, to the eye: the mean perceptual
// difference over the demo's own frames, of the screen's choice (a pattern of two palette
// entries, chosen by a perceptual distance) against the entry nearest by plain RGB distance, each
// pixel alone and as seen from a normal distance, where the eye mixes a 4x4 block of half-cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "colour.h"
#include "support/frame_sequence.h"

namespace {

using namespace standin::terminal;

constexpr int kWidth = 320, kHeight = 200;

int RgbDistanceSquared(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

int NearestByRgb(std::uint32_t rgb) {
    int best = 16;
    for (int index = 17; index < 256; ++index) {
        if (RgbDistanceSquared(rgb, paletteColour(index)) <
            RgbDistanceSquared(rgb, paletteColour(best))) {
            best = index;
        }
    }
    return best;
}

double Light(std::uint32_t rgb, int shift) {
    const double c = double(rgb >> shift & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint32_t FromLight(const double (&light)[3]) {
    std::uint32_t rgb = 0;
    for (int k = 0; k < 3; ++k) {
        const double c =
            light[k] <= 0.0031308 ? 12.92 * light[k] : 1.055 * std::pow(light[k], 1 / 2.4) - 0.055;
        rgb = rgb << 8 | std::uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    }
    return rgb;
}

// The picture as the eye mixes it: each 4x4 block's mean light.
std::vector<std::uint32_t> AsSeen(const std::vector<std::uint32_t>& picture) {
    std::vector<std::uint32_t> seen;
    for (int y = 0; y < kHeight; y += 4) {
        for (int x = 0; x < kWidth; x += 4) {
            double light[3] = {0, 0, 0};
            for (int dy = 0; dy < 4; ++dy) {
                for (int dx = 0; dx < 4; ++dx) {
                    const std::uint32_t rgb = picture[std::size_t(y + dy) * kWidth + x + dx];
                    for (int k = 0; k < 3; ++k) {
                        light[k] += Light(rgb, 16 - 8 * k) / 16;
                    }
                }
            }
            seen.push_back(FromLight(light));
        }
    }
    return seen;
}

double MeanDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += perceptualDifference(a[i], b[i]);
    }
    return sum / double(a.size());
}

TEST(PaletteError, TheChosenPictureLooksAtMostHalfAsFarFromThe24BitOneAsTheNearestByRgb) {
    demo_test::FrameSequence frames;
    double chosenAlone = 0, byRgbAlone = 0, chosenSeen = 0, byRgbSeen = 0;
    int measured = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const std::vector<std::uint32_t>& picture = frames.Next();
        if (frame % 40 != 0) {
            continue;
        }
        std::vector<std::uint32_t> chosen(picture.size()), byRgb(picture.size());
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = std::size_t(y) * kWidth + x;
                chosen[i] =
                    paletteColour(entryAt(paletteMix(picture[i], ColourMode::Palette256), x, y));
                byRgb[i] = paletteColour(NearestByRgb(picture[i]));
            }
        }
        chosenAlone += MeanDifference(picture, chosen);
        byRgbAlone += MeanDifference(picture, byRgb);
        const std::vector<std::uint32_t> seen = AsSeen(picture);
        chosenSeen += MeanDifference(seen, AsSeen(chosen));
        byRgbSeen += MeanDifference(seen, AsSeen(byRgb));
        ++measured;
    }
    std::printf("mean perceptual difference over %d frames: as seen, chosen %.2f and nearest by "
                "RGB %.2f; each half-cell alone, chosen %.2f and nearest by RGB %.2f\n",
                measured, chosenSeen / measured, byRgbSeen / measured, chosenAlone / measured,
                byRgbAlone / measured);
    EXPECT_LE(chosenSeen, 0.5 * byRgbSeen);
}

} // namespace
