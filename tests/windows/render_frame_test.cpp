// render-frame.exe drawing through Wine's Direct3D 8 (OpenGL on Mesa) against the Linux
// render-frame drawing through the stand-in, for the first frame and steady frames: a real
// Direct3D 8 implementation as the reference for the stand-in's rasterizer.
//
// Where rounding is free the two may differ, so a pixel agrees when either holds:
// - every channel is within kChannelTolerance: Gouraud colours are interpolated and turned into
//   8 bits in each rasterizer's own order (measured over 44 frames: 0.2-0.5 % of the pixels off
//   by one level, mostly the backdrop's green; one pixel in all of them off by two);
// - it lies on a triangle's edge in both pictures (a neighbour of another colour), and there are
//   few such pixels: a pixel centre within rounding of an edge that the two give to different
//   triangles, or a sliver of a triangle whose colour there depends on the rounding (measured:
//   at most 2 per frame). kMostEdgePixels leaves room for eight times that, and still catches
//   an edge rule that is off, which moves hundreds of the torus's edge pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/png_file.h"
#include "windows/wine_session.h"

using namespace demo_test;

namespace {

const int kChannelTolerance = 2;
const int kMostEdgePixels = 16;

struct FrameCase {
    int clock;
    bool first;
};

// The first frame on a new device, the second frame, a frame some seconds in, the frame after
// the clock's wrap, and two frames far along in which the two rasterizers give edge pixels to
// different triangles.
const FrameCase kFrames[] = {
    {5000000, true},      {5015000, false},  {9500000, false},
    {-2147472296, false}, {36141108, false}, {106141101, false},
};

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int difference = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
        if (std::abs(difference) > kChannelTolerance) {
            return false;
        }
    }
    return true;
}

// True when a neighbour of (x, y) in `image` has a colour of its own: (x, y) is on an edge.
bool OnEdge(const PngImage& image, int x, int y) {
    std::uint32_t centre = image.pixels[size_t(y) * image.width + x];
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height &&
                !Near(image.pixels[size_t(ny) * image.width + nx], centre)) {
                return true;
            }
        }
    }
    return false;
}

struct Comparison {
    int edgePixels = 0;  // differ, on an edge
    int wrongPixels = 0; // differ elsewhere
    std::string firstWrong;
};

Comparison Compare(const PngImage& reference, const PngImage& standIn) {
    Comparison result;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            std::uint32_t expected = reference.pixels[size_t(y) * reference.width + x];
            std::uint32_t actual = standIn.pixels[size_t(y) * standIn.width + x];
            if (Near(expected, actual)) {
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

} // namespace

TEST(RenderFrame, WinesDirect3DAndTheStandInDrawTheSamePictures) {
    WineSession session(1024, 768, false);
    ASSERT_TRUE(session.ok()) << session.failure();
    for (const FrameCase& frame : kFrames) {
        std::string name = std::to_string(frame.clock) + (frame.first ? "-first" : "");
        SCOPED_TRACE(name);
        std::vector<std::string> arguments = {"--clock", std::to_string(frame.clock)};
        if (frame.first) {
            arguments.push_back("--first");
        }

        std::string windowsPicture = session.directory() + "/" + name + "-wine.png";
        std::vector<std::string> windowsArguments = arguments;
        windowsArguments.insert(windowsArguments.end(), {"--out", windowsPicture});
        ASSERT_EQ(session.Run(RENDER_FRAME_EXE, windowsArguments, name + "-wine.log",
                              std::chrono::milliseconds(60000)),
                  0)
            << ReadFile(session.directory() + "/" + name + "-wine.log");

        std::string linuxPicture = session.directory() + "/" + name + "-linux.png";
        std::string command = std::string(LINUX_RENDER_FRAME);
        for (const std::string& argument : arguments) {
            command += " " + argument;
        }
        command += " --out " + linuxPicture;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        PngImage reference, standIn;
        ASSERT_TRUE(ReadPng(windowsPicture, reference));
        ASSERT_TRUE(ReadPng(linuxPicture, standIn));
        ASSERT_EQ(reference.width, 320);
        ASSERT_EQ(reference.height, 200);
        ASSERT_EQ(standIn.width, reference.width);
        ASSERT_EQ(standIn.height, reference.height);

        Comparison comparison = Compare(reference, standIn);
        EXPECT_EQ(comparison.wrongPixels, 0) << "first at " << comparison.firstWrong;
        EXPECT_LE(comparison.edgePixels, kMostEdgePixels);
    }
}
