// Frames of the demo, drawn through render-frame and through the program's WinMain, checked by
// properties that follow from the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "display/display.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "support/png_file.h"
#include "support/render_frame.h"
#include "support/run_demo.h"

using namespace demo_test;

namespace {

// A frame holds 320 * 200 = 64000 pixels, the total that the pixel counts below divide up.
const int kWidth = 320;
const int kHeight = 200;

// Signed channels, so that differences taken in ExpectNear can go below zero before std::abs.
struct Rgb {
    int r, g, b;
};

Rgb Split(std::uint32_t pixel) {
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

// The backdrop's colours have no red; the torus's are yellow or between the two magenta tints
// 0xFF00FF and 0xF00FFF.
bool IsBackdrop(std::uint32_t pixel) {
    // The black clear colour has no red either, so it passes as backdrop too.
    return Split(pixel).r == 0;
}

// Yellow must match exactly. Between the magenta tints red falls as green rises, so their sum
// stays 0xFF: 0xF0 + 0x0F at one end, 0xF8 + 0x07 halfway. A difference of 1 is allowed for
// rounding each channel separately.
bool IsTorus(std::uint32_t pixel) {
    Rgb c = Split(pixel);
    if (pixel == 0xFFFF00) {
        return true;
    }
    return c.b == 0xFF && c.r >= 0xF0 && c.g <= 0x0F && std::abs(c.r + c.g - 0xFF) <= 1;
}

// The backdrop's colour at pixel (x, y) of a steady frame, worked out from the scene: its
// rectangle at z = 200, 400 units from the eye, spans +-400 tan(0.5) of the view's height and
// 1.6 times that of its width, with positive world x on the picture's left; each channel runs
// linearly across each of its two triangles, which share the diagonal from (360, 220) to
// (-360, -220). Pixel centres lie on integer coordinates.
Rgb BackdropAt(int x, int y) {
    const double halfHeight = 400 * std::tan(0.5);
    const double halfWidth = 1.6 * halfHeight;
    const double worldX = (1 - x / (kWidth / 2.0)) * halfWidth;
    const double worldY = (1 - y / (kHeight / 2.0)) * halfHeight;
    const auto level = [](double value) { return int(std::lround(value)); };
    if (worldY * 360 >= worldX * 220) {
        // (360, 220) black, (-360, 220) blue 0x40, (-360, -220) green.
        const double black = (worldX / 360 + 1) / 2, green = (220 - worldY) / 440;
        return {0, level(0xFF * green), level(0x40 * (1 - black - green))};
    }
    // (360, 220) black, (360, -220) green with blue 0x80, (-360, -220) green.
    const double black = (worldY / 220 + 1) / 2, blueGreen = (worldX / 360 + 1) / 2 - black;
    return {0, level(0xFF * (1 - black)), level(0x80 * blueGreen)};
}

// How far a pixel is from the backdrop's own colour there: the largest channel difference.
int OffBackdrop(std::uint32_t pixel, int x, int y) {
    const Rgb have = Split(pixel), want = BackdropAt(x, y);
    return std::max(
        {std::abs(have.r - want.r), std::abs(have.g - want.g), std::abs(have.b - want.b)});
}

// A wrong size is reported but doesn't stop the caller, which still gets the image.
PngImage RenderWithTool(int clock, bool first) {
    PngImage image = RenderedFrame(RENDER_FRAME, clock, first);
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    return image;
}

// Pixels are stored row by row from the top, so (319, 199) is index 199 * 320 + 319 = 63999.
// Nothing checks the range; callers must stay inside the image.
std::uint32_t At(const PngImage& image, int x, int y) {
    return image.pixels[size_t(y) * image.width + x];
}

void ExpectNear(std::uint32_t pixel, Rgb expected, int tolerance, const char* where) {
    Rgb c = Split(pixel);
    EXPECT_LE(std::abs(c.r - expected.r), tolerance) << where;
    EXPECT_LE(std::abs(c.g - expected.g), tolerance) << where;
    EXPECT_LE(std::abs(c.b - expected.b), tolerance) << where;
}

} // namespace

// The backdrop covers the whole picture: every pixel that is not the torus's has the backdrop's
// own colour there, and none is left in the clear colour, black, which the backdrop's darkest
// corner comes close to.
TEST(Pictures, SteadyFramesAreBackdropEverywhereTheTorusIsNot) {
    for (int clock : {ClockOfPresent(2), ClockOfPresent(301), -2147472296}) {
        SCOPED_TRACE(clock);
        PngImage frame = RenderWithTool(clock, false);
        int torus = 0, other = 0, cleared = 0;
        std::string firstOther;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t pixel = At(frame, x, y);
                cleared += pixel == 0;
                torus += IsTorus(pixel);
                if (!IsTorus(pixel) && OffBackdrop(pixel, x, y) > 1 && other++ == 0) {
                    firstOther = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
        EXPECT_EQ(other, 0) << "neither torus nor backdrop, the first at " << firstOther;
        EXPECT_EQ(cleared, 0);
        EXPECT_GT(torus, 1000);
    }
}

TEST(Pictures, TheBackdropsCornersCarryTheirVertexColours) {
    PngImage frame = RenderWithTool(ClockOfPresent(2), false);
    // Positive world x is on the picture's left: the corner at (360, 220) is black.
    ASSERT_TRUE(IsBackdrop(At(frame, 0, 0)) && IsBackdrop(At(frame, kWidth - 1, 0)) &&
                IsBackdrop(At(frame, 0, kHeight - 1)) &&
                IsBackdrop(At(frame, kWidth - 1, kHeight - 1)));
    // Colours are interpolated across the backdrop, so corner pixels only come close to the vertex
    // colours. With a tolerance of 6, blue at the top right may be 0x3A to 0x46.
    ExpectNear(At(frame, 0, 0), {0, 0, 0}, 6, "top left");
    ExpectNear(At(frame, kWidth - 1, 0), {0, 0, 0x40}, 6, "top right");
    ExpectNear(At(frame, 0, kHeight - 1), {0, 0xFF, 0x80}, 6, "bottom left");
    ExpectNear(At(frame, kWidth - 1, kHeight - 1), {0, 0xFF, 0}, 6, "bottom right");
    // Green grows downwards, and blue towards the right along the top edge.
    EXPECT_LT(Split(At(frame, kWidth / 2, 0)).g, Split(At(frame, kWidth / 2, kHeight - 1)).g);
    // This order holds for the top edge only: along the bottom one, blue falls from 0x80 to 0.
    EXPECT_LT(Split(At(frame, kWidth / 4, 0)).b, Split(At(frame, 3 * kWidth / 4, 0)).b);
}

TEST(Pictures, PositiveWorldXIsDrawnLeftOfTheCentreAndPositiveYAbove) {
    // Two frames whose torus is moved far to each side, by the animation's own translation.
    int farPositive = 0, farNegative = 0;
    // Zero stands for "not found yet", so the search ends once both clocks are set or after 3999
    // tries, and the assertion after it reports a side that was never reached.
    for (int frame = 1; frame < 4000 && (!farPositive || !farNegative); ++frame) {
        int clock = ClockOfPresent(frame + 1);
        TorusMotion motion = TorusMotionAt(clock);
        if (!farPositive && motion.moveX > 35 && motion.moveY > 35) {
            farPositive = clock;
        }
        if (!farNegative && motion.moveX < -35 && motion.moveY < -35) {
            farNegative = clock;
        }
    }
    ASSERT_TRUE(farPositive && farNegative);
    for (int clock : {farPositive, farNegative}) {
        SCOPED_TRACE(clock);
        PngImage frame = RenderWithTool(clock, false);
        double sumX = 0, sumY = 0;
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (IsTorus(At(frame, x, y))) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        }
        ASSERT_GT(count, 0);
        bool positive = clock == farPositive;
        // One comparison serves both frames: the torus's mean column must be below 160 for the
        // positive clock and not below it for the negative one. Rows count downwards, so positive
        // y likewise means a mean row below 100.
        EXPECT_EQ(sumX / count < kWidth / 2.0, positive);
        EXPECT_EQ(sumY / count < kHeight / 2.0, positive);
    }
}

TEST(Pictures, TheFirstFrameOnANewDeviceUsesTheIdentityCamera) {
    // With identity view and projection the backdrop at z = 200 lies beyond the far plane, so the
    // first frame shows the clear colour and, at most, torus pieces near the origin.
    PngImage first = RenderWithTool(ClockOfPresent(1), true);
    // Drawn for the same clock as the first frame, so the torus's motion is the same and a
    // difference comes from the camera.
    PngImage steady = RenderWithTool(ClockOfPresent(1), false);
    int cleared = 0;
    for (std::uint32_t pixel : first.pixels) {
        EXPECT_TRUE(pixel == 0 || IsTorus(pixel)) << std::hex << pixel;
        cleared += pixel == 0;
    }
    EXPECT_GT(cleared, 0);
    EXPECT_NE(first.pixels, steady.pixels);
}

TEST(Pictures, TheProgramPresentsTheFramesOfItsClock) {
    // The key press is tied to the sixth frame, so the run ends by itself with exactly six
    // presents.
    IsolatedRun run = RunDemo({}, [] { standin::testing::pressKey(6, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    ASSERT_EQ(run.record.presents.size(), 6u);
    for (size_t n = 0; n < run.record.presents.size(); ++n) {
        SCOPED_TRACE(n);
        const auto& present = run.record.presents[n];
        ASSERT_EQ(present.width, kWidth);
        ASSERT_EQ(present.height, kHeight);
        // Presents are numbered from 1 but stored from 0, and only the one at index 0 comes from a
        // fresh device.
        PngImage expected = RenderWithTool(ClockOfPresent(int(n) + 1), n == 0);
        EXPECT_TRUE(present.pixels == expected.pixels);
        if (n > 0) {
            // Neighbouring frames must differ, or a picture that stood still could go unnoticed.
            EXPECT_NE(present.pixels, run.record.presents[n - 1].pixels);
        }
    }
}

TEST(Pictures, AfterADeviceRebuildTheWholeSceneIsDrawnAgain) {
    HeadlessConfig config;
    // D3DERR_DEVICENOTRESET reports a lost device that is ready to be reset. As the third entry it
    // meets the third pass, whose frame is presents[2].
    config.cooperativeLevels = {D3D_OK, D3D_OK, D3DERR_DEVICENOTRESET};
    IsolatedRun run = RunDemo(config, [] { standin::testing::pressKey(4, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    ASSERT_EQ(run.record.presents.size(), 4u);
    // The third pass rebuilds the device: its frame is a first frame, the next a steady one.
    EXPECT_TRUE(run.record.presents[2].pixels == RenderWithTool(ClockOfPresent(3), true).pixels);
    EXPECT_TRUE(run.record.presents[3].pixels == RenderWithTool(ClockOfPresent(4), false).pixels);
}

TEST(Pictures, TheNearerSurfaceWinsWhateverTheDrawingOrder) {
    standin::testing::useHeadlessScreen({});
    CWindow window("pictures", 640, 400);
    CDisplay display(&window, kWidth, kHeight);
    display.Init();
    ASSERT_NE(display.device, nullptr);
    std::unique_ptr<Scene> scene(new Scene);
    BuildScene(*scene, display);
    const int clock = ClockOfPresent(41);
    RenderFrame(*scene, display, clock);
    // The first frame on a new device has the identity camera, so only this second one shows the
    // steady view. The extra draw below sets just the world transform and relies on the view and
    // projection left by this call.
    RenderFrame(*scene, display, clock);
    display.Flip(false);
    // Copied out, because the next Flip adds another present to the same record.
    std::vector<std::uint32_t> inOrder = standin::testing::record().presents.back().pixels;

    // Draw the farther backdrop once more over the finished frame: the depth test keeps it behind.
    IDirect3DDevice8* device = display.device;
    Matrix4 identity = MatrixIdentity();
    // There is no Clear before this draw: it needs the finished frame's colours and depths still
    // in place.
    device->BeginScene();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetStreamSource(0, scene->backdropBuffer, sizeof(Vertex));
    device->SetVertexShader(kVertexFormat);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kBackdropTriangleCount);
    device->EndScene();
    display.Flip(false);
    std::vector<std::uint32_t> backdropAgain = standin::testing::record().presents.back().pixels;
    // Without the depth test the backdrop would cover the torus. Where only backdrop shows,
    // drawing it again gives the same colours, so the whole pictures can be compared.
    EXPECT_TRUE(inOrder == backdropAgain);
    // The scene's buffers are released while the display and its device still exist.
    ReleaseScene(*scene);
}

TEST(RenderFrameTool, BadArgumentsEndWithCodeTwoSayingWhatIsWrong) {
    // A usable path, so that in the cases which pass it only the clock or the extra argument is at
    // fault.
    const std::string out = (std::filesystem::temp_directory_path() / "unused.png").string();
    // The folder is missing, so opening the file fails with ENOENT whatever rights the user has.
    const std::string unwritable = "/nonexistent/dir/f.png";
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"--out", out}, "--clock is missing"},
        {{"--clock", "--out", out}, "the clock must be a 32-bit integer, not '--out'"},
        {{"--clock", "12x", "--out", out}, "the clock must be a 32-bit integer, not '12x'"},
        {{"--clock", "2147483648", "--out", out},
         "the clock must be a 32-bit integer, not '2147483648'"},
        {{"--clock", "5000000"}, "--out is missing"},
        {{"--clock", "5000000", "--out", unwritable},
         "cannot write " + unwritable + ": " + std::strerror(ENOENT)},
        {{"--clock", "5000000", "--frames", "3", "--out", out}, "unexpected argument '--frames'"},
    };
    for (const auto& [arguments, said] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const ProgramResult run = RunRenderFrame(RENDER_FRAME, arguments);
        ASSERT_TRUE(run.status.exited) << run.Describe();
        EXPECT_EQ(run.status.code, 2) << run.Describe();
        // The prefix and the line feed tie the match to the end of the message, while other output
        // may stand around it.
        EXPECT_NE(run.output.find("render-frame: " + said + "\n"), std::string::npos)
            << run.Describe();
    }
}
