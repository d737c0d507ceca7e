// render-frame.exe drawing through Wine's Direct3D 8 (OpenGL on Mesa's llvmpipe) against the
// Linux render-frame drawing through the stand-in, for the first frame and steady frames over the
// clock's whole range: a real Direct3D 8 implementation as the reference for the stand-in's
// rasterizer.
//
// The two follow the same rules (exact pixel centres, 1/256-pixel snapping, the top-left rule,
// clipping at the target's pixel edges, colour rounded to the nearest level with an exact tie
// up), so nearly every pixel is the same. What is left (measured over 112 frames: at most 3
// pixels in a frame, most frames none):
// - a level off where a colour lies within rounding of a tie, which the two work out in their own
//   floating-point order;
// - at most 2 edge pixels (on an edge in both pictures) given to the other triangle, where a pixel
//   centre lies within about 1/1000 pixel of an edge and the two place a corner a few units in the
//   last place apart, or where two triangles meet at nearly the same depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/render_frame.h"
#include "windows/wine_session.h"

using namespace demo_test;

namespace {

const int kMostDifferentPixels = 8; // of 64,000: at least 99.9875 % identical
const int kMostEdgePixels = 2;      // more than a level off, on an edge in both pictures
const int kParallelRuns = 4;        // render-frame.exe runs at once: most of each is waiting

struct FrameCase {
    int clock;
    bool first;
};

// The first frame on a new device; the second frame and frames some seconds and minutes in; the
// last frame before the clock's wrap and the first after it; and 20 frames spread evenly over the
// clock's cycle of 2^32 / 15000 = 286,331 frames (5000000 + 15000 k for k = 2 i * 286331 / 41).
const FrameCase kFrames[] = {
    {5000000, true},      {5015000, false},     {9500000, false},     {36141108, false},
    {106141101, false},   {2147480000, false},  {-2147472296, false}, {109745000, false},
    {319265000, false},   {528770000, false},   {738275000, false},   {947795000, false},
    {1157300000, false},  {1366805000, false},  {1576325000, false},  {1785830000, false},
    {1995335000, false},  {-2090112296, false}, {-1880607296, false}, {-1671087296, false},
    {-1461582296, false}, {-1252077296, false}, {-1042557296, false}, {-833052296, false},
    {-623547296, false},  {-414027296, false},  {-204522296, false},
};

int Channel(std::uint32_t pixel, int shift) {
    return int(pixel >> shift & 0xFF);
}

// The largest difference of one channel between the two colours.
int Difference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
    }
    return most;
}

// True when a neighbour of (x, y) in `image` has a colour of its own: (x, y) is on an edge.
bool OnEdge(const PngImage& image, int x, int y) {
    std::uint32_t centre = image.pixels[size_t(y) * image.width + x];
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height &&
                Difference(image.pixels[size_t(ny) * image.width + nx], centre) > 2) {
                return true;
            }
        }
    }
    return false;
}

struct Comparison {
    int differentPixels = 0; // any difference
    int edgePixels = 0;      // more than a level off, on an edge
    int wrongPixels = 0;     // more than a level off elsewhere
    std::string firstWrong;
};

Comparison Compare(const PngImage& reference, const PngImage& standIn) {
    Comparison result;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            std::uint32_t expected = reference.pixels[size_t(y) * reference.width + x];
            std::uint32_t actual = standIn.pixels[size_t(y) * standIn.width + x];
            int difference = Difference(expected, actual);
            result.differentPixels += difference > 0;
            if (difference <= 1) {
                continue;
            }
            if (OnEdge(reference, x, y) && OnEdge(standIn, x, y)) {
                ++result.edgePixels;
            } else if (result.wrongPixels++ == 0) {
                char where[80];
                std::snprintf(where, sizeof where, "(%d, %d): Wine %06x, stand-in %06x", x, y,
                              unsigned(expected), unsigned(actual));
                result.firstWrong = where;
            }
        }
    }
    return result;
}

std::string Name(const FrameCase& frame) {
    return std::to_string(frame.clock) + (frame.first ? "-first" : "");
}

std::vector<std::string> Arguments(const FrameCase& frame) {
    std::vector<std::string> arguments = {"--clock", std::to_string(frame.clock)};
    if (frame.first) {
        arguments.push_back("--first");
    }
    return arguments;
}

} // namespace

TEST(RenderFrame, WinesDirect3DAndTheStandInDrawTheSamePictures) {
    WineSession session(1024, 768, false);
    ASSERT_TRUE(session.ok()) << session.failure();
    const std::size_t count = std::size(kFrames);

    // The Windows pictures, a few render-frame.exe runs at a time.
    std::vector<std::optional<int>> exitCodes(count);
    for (std::size_t start = 0; start < count; start += kParallelRuns) {
        std::vector<pid_t> running;
        for (std::size_t i = start; i < std::min(count, start + kParallelRuns); ++i) {
            std::vector<std::string> arguments = Arguments(kFrames[i]);
            arguments.insert(arguments.end(),
                             {"--out", session.directory() + "/" + Name(kFrames[i]) + "-wine.png"});
            running.push_back(
                session.Start(RENDER_FRAME_EXE, arguments, Name(kFrames[i]) + "-wine.log"));
        }
        for (std::size_t i = start; i < start + running.size(); ++i) {
            exitCodes[i] =
                session.WaitForExit(running[i - start], std::chrono::milliseconds(60000));
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        const FrameCase& frame = kFrames[i];
        const std::string name = Name(frame);
        SCOPED_TRACE(name);
        ASSERT_EQ(exitCodes[i], 0) << ReadFile(session.directory() + "/" + name + "-wine.log");

        // Kept beside Wine's picture for a look.
        const std::string linuxPicture = session.directory() + "/" + name + "-linux.png";
        std::vector<std::string> arguments = Arguments(frame);
        arguments.insert(arguments.end(), {"--out", linuxPicture});
        const ProgramResult linuxRun = RunRenderFrame(LINUX_RENDER_FRAME, arguments);
        ASSERT_TRUE(linuxRun.status.exited && linuxRun.status.code == 0)
            << LINUX_RENDER_FRAME << ": " << linuxRun.Describe();

        PngImage reference, standIn;
        ASSERT_TRUE(ReadPng(session.directory() + "/" + name + "-wine.png", reference));
        ASSERT_TRUE(ReadPng(linuxPicture, standIn));
        ASSERT_EQ(reference.width, 320);
        ASSERT_EQ(reference.height, 200);
        ASSERT_EQ(standIn.width, reference.width);
        ASSERT_EQ(standIn.height, reference.height);

        Comparison comparison = Compare(reference, standIn);
        EXPECT_LE(comparison.differentPixels, kMostDifferentPixels);
        EXPECT_EQ(comparison.wrongPixels, 0) << "first at " << comparison.firstWrong;
        EXPECT_LE(comparison.edgePixels, kMostEdgePixels);
    }
}
