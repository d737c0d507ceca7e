// The SDL screen's pictures when the X server scales them: read back from a private Xvfb, pixel
// for pixel what the stretch gives, whether the server scales or the picture is stretched before
// it goes; the last picture again when the window is uncovered, the rest of the window black
// after the picture's place or the window's size changes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/processes.h"
#include "support/x_session.h"
#include "raster/stretch.h"
#include "screen/sdl.h"
#include "server_sampling.h"
#include "x11_presenter.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;
using standin::raster::Rect;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr std::uintptr_t kWindowId = 1;

// Every pixel different from every other, so that a pixel taken from the wrong place shows.
std::vector<std::uint32_t> PatternedPicture() {
    std::vector<std::uint32_t> pixels(kPictureWidth * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            pixels[y * kPictureWidth + x] = static_cast<std::uint32_t>(y << 16 | x << 4 | 0x8);
        }
    }
    return pixels;
}

// A window of `width` x `height` as the stretch rule fills it: black, with the picture
// stretched over `destination`.
std::vector<std::uint32_t> Expected(const std::vector<std::uint32_t>& picture, int width,
                                    int height, const Rect& destination) {
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * height, 0);
    standin::raster::stretch({picture.data(), kPictureWidth, kPictureHeight, kPictureWidth},
                             {window.data(), width, height, width}, destination,
                             {0, 0, width, height});
    return window;
}

class ServerScalingTest : public ::testing::Test {
  protected:
    // Starts an Xvfb with `serverOptions` for SDL in this process and for reading back.
    void StartServer(const std::vector<std::string>& serverOptions = {}) {
        ASSERT_EQ(std::system("command -v Xvfb >/dev/null 2>&1"), 0)
            << "needs Xvfb; scripts/install-deps --tests installs it";
        std::string pattern =
            (std::filesystem::temp_directory_path() / "demo-scaling-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data())) << "no temporary folder for the X server's log";
        directory_ = pattern;
        session_ = std::make_unique<XSession>(directory_, kScreenWidth, kScreenHeight, false,
                                              serverOptions);
        ASSERT_TRUE(session_->ok()) << session_->failure();
        // SDL in this process: on this display only.
        setenv("DISPLAY", session_->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        reader_ = XOpenDisplay(session_->display().c_str());
        ASSERT_TRUE(reader_) << "cannot open " << session_->display() << " to read it back";
    }

    void OpenScreen(standin::sdl::PresentPath path) {
        std::string whyNot;
        screen_ = standin::sdl::open(whyNot, path);
        ASSERT_TRUE(screen_) << "the sdl screen does not open on Xvfb: " << whyNot;
    }

    // Opens the screen presenting through `path` on an Xvfb of its own.
    void Open(standin::sdl::PresentPath path) {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        OpenScreen(path);
    }

    void TearDown() override {
        screen_.reset();
        if (reader_) {
            XCloseDisplay(reader_);
        }
        session_.reset();
        if (!directory_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(directory_, error);
        }
    }

    // Shows the borderless window with its top left at `x`, `y` (no window manager moves it).
    void ShowWindow(int width, int height, int x = 0, int y = 0) {
        width_ = width;
        height_ = height;
        standin::WindowState window;
        window.id = kWindowId;
        window.title = "server scaling";
        window.form = standin::WindowForm::Borderless;
        window.outer = window.client = {x, y, x + width, y + height};
        window.visible = true;
        window.blackBackground = true;
        screen_->updateWindow(window);
    }

    void Present(const RECT& destination) {
        screen_->present(kWindowId, {picture_.data(), kPictureWidth, kPictureHeight, kPictureWidth},
                         destination);
    }

    // Takes the screen's events, which brings the window's exposures to it.
    void PumpEvents() {
        standin::InputEvent event;
        while (screen_->pollEvent(event)) {
        }
    }

    // The window's pixels as the server has them now, with the window's top left at `x`, `y`.
    std::vector<std::uint32_t> ReadBack(int x = 0, int y = 0) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * height_);
        XImage* image = XGetImage(reader_, DefaultRootWindow(reader_), x, y, width_, height_,
                                  AllPlanes, ZPixmap);
        if (!image) {
            return {};
        }
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                pixels[y * width_ + x] = XGetPixel(image, x, y) & 0xffffff;
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // Where `seen` differs from `expected`: how many pixels, and the first of them.
    std::string Difference(const std::vector<std::uint32_t>& seen,
                           const std::vector<std::uint32_t>& expected) const {
        if (seen.size() != expected.size()) {
            return "the window could not be read back";
        }
        std::size_t count = 0, first = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] != expected[i] && count++ == 0) {
                first = i;
            }
        }
        if (count == 0) {
            return {};
        }
        std::ostringstream out;
        out << count << " of " << seen.size() << " pixels differ; the first at (" << first % width_
            << ", " << first / width_ << ") is 0x" << std::hex << seen[first] << " where 0x"
            << expected[first] << " belongs";
        return out.str();
    }

    // Waits until the window (its top left at `x`, `y`) shows `expected`, doing `step` before
    // each look; gives what differed at the last look, or empty once it matched.
    std::string WaitToShow(const std::vector<std::uint32_t>& expected,
                           const std::function<void()>& step, int x = 0, int y = 0) {
        std::string difference = "never looked";
        WaitUntil(
            [&] {
                step();
                difference = Difference(ReadBack(x, y), expected);
                return difference.empty();
            },
            5s);
        return difference;
    }

    // The same, presenting the picture at `destination` at each look.
    std::string WaitToShowPresented(const std::vector<std::uint32_t>& expected,
                                    const RECT& destination) {
        return WaitToShow(expected, [&] {
            PumpEvents();
            Present(destination);
        });
    }

    // Forgets the picture presented last (the program may draw the next one in its place),
    // covers the window's left half with a white window and takes it away again: the window
    // must show `shown` again without a present.
    void ExpectRepaintAfterUncovering(const std::vector<std::uint32_t>& shown) {
        std::fill(picture_.begin(), picture_.end(), 0x123456u);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(reader_, DefaultScreen(reader_));
        attributes.override_redirect = True;
        const Window cover = XCreateWindow(
            reader_, DefaultRootWindow(reader_), 0, 0, static_cast<unsigned>(width_ / 2),
            static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWBackPixel | CWOverrideRedirect, &attributes);
        XMapRaised(reader_, cover);
        XSync(reader_, False);
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<std::uint32_t> seen = ReadBack();
                return !seen.empty() && seen[0] == 0xffffff;
            },
            5s))
            << "the white window never covered the picture";
        XDestroyWindow(reader_, cover);
        XSync(reader_, False);
        EXPECT_EQ(WaitToShow(shown, [&] { PumpEvents(); }), "")
            << "after the white window went, the picture did not come back";
    }

    std::string directory_;
    std::unique_ptr<XSession> session_;
    std::unique_ptr<standin::Screen> screen_;
    Display* reader_ = nullptr;
    std::vector<std::uint32_t> picture_ = PatternedPicture();
    int width_ = 0;
    int height_ = 0;
};

struct ScalingCase {
    const char* name;
    int windowWidth;
    int windowHeight;
    Rect destination; // in the window
    bool serverScales;
};

std::ostream& operator<<(std::ostream& out, const ScalingCase& scaling) {
    return out << scaling.name;
}

class ScalingTest : public ServerScalingTest, public ::testing::WithParamInterface<ScalingCase> {
  protected:
    void SetUp() override { Open(standin::sdl::PresentPath::ServerScaled); }
};

TEST_P(ScalingTest, TheWindowShowsExactlyTheStretchRulesPixelsAlsoWhenUncovered) {
    const ScalingCase& scaling = GetParam();
    const Rect& where = scaling.destination;
    ASSERT_EQ(standin::sdl::x11::serverScaleFor(kPictureWidth, where.width()).has_value() &&
                  standin::sdl::x11::serverScaleFor(kPictureHeight, where.height()).has_value(),
              scaling.serverScales)
        << "the case no longer tests the path it was written for";
    ShowWindow(scaling.windowWidth, scaling.windowHeight);
    const std::vector<std::uint32_t> expected =
        Expected(picture_, width_, height_, scaling.destination);
    const RECT destination{where.left, where.top, where.right, where.bottom};
    ASSERT_EQ(WaitToShowPresented(expected, destination), "");
    ExpectRepaintAfterUncovering(expected);
}

INSTANTIATE_TEST_SUITE_P(
    , ScalingTest,
    ::testing::Values(ScalingCase{"Doubled", 640, 400, {0, 0, 640, 400}, true},
                      ScalingCase{"BetweenBands", 1024, 768, {0, 64, 1024, 704}, true},
                      ScalingCase{"FourTimes", 1280, 800, {0, 0, 1280, 800}, true},
                      ScalingCase{"Halved", 320, 200, {80, 50, 240, 150}, true},
                      ScalingCase{"ScaledPastTheWindow", 640, 400, {-320, -200, 960, 600}, true},
                      ScalingCase{"SixTimes", 1920, 1200, {0, 0, 1920, 1200}, true},
                      ScalingCase{"FullHd", 1920, 1080, {0, 0, 1920, 1080}, true},
                      ScalingCase{"BetweenUnevenBands", 1280, 1024, {0, 85, 1280, 939}, true},
                      ScalingCase{"OddSize", 700, 450, {20, 30, 663, 431}, true},
                      ScalingCase{"OddSizePastTheWindow", 800, 600, {-13, -7, 1907, 1193}, true},
                      ScalingCase{"TooFineStretchedHere", 1366, 768, {0, 0, 1366, 768}, false},
                      ScalingCase{"StretchedPastTheWindow", 800, 600, {-13, -7, 1353, 761}, false}),
    [](const ::testing::TestParamInfo<ScalingCase>& info) { return info.param.name; });

// Shows the picture doubled over the whole 640x400 window and waits until it is there; through
// the X server's scaling and through SDL's window surface, which repaint from what they hold.
class RepaintTest : public ServerScalingTest,
                    public ::testing::WithParamInterface<standin::sdl::PresentPath> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
        ShowWindow(640, 400);
        ASSERT_EQ(
            WaitToShowPresented(Expected(picture_, 640, 400, {0, 0, 640, 400}), {0, 0, 640, 400}),
            "")
            << "the first picture never showed";
    }
};

TEST_P(RepaintTest, AnUncoveredWindowShowsItsLastPictureWithoutAPresent) {
    ExpectRepaintAfterUncovering(Expected(picture_, 640, 400, {0, 0, 640, 400}));
}

TEST_P(RepaintTest, APictureMovedToASmallerPlaceGetsBlackAroundIt) {
    const Rect smaller{160, 100, 480, 300};
    EXPECT_EQ(WaitToShowPresented(Expected(picture_, 640, 400, smaller), {160, 100, 480, 300}), "");
}

TEST_P(RepaintTest, AWindowMadeLargerIsBlackOutsideThePicture) {
    ShowWindow(800, 500);
    EXPECT_EQ(WaitToShowPresented(Expected(picture_, 800, 500, {0, 0, 640, 400}), {0, 0, 640, 400}),
              "");
}

TEST_P(RepaintTest, AWindowMadeLargerIsBlackUntilThePictureComesAgain) {
    ShowWindow(800, 500);
    EXPECT_EQ(WaitToShow(std::vector<std::uint32_t>(800 * 500, 0u), [&] { PumpEvents(); }), "");
}

// Another program moves the window (no window manager runs): the screen tells the window system,
// which learns of it later. Until it does, it measures its presents from where it had the window,
// and the picture must fill the window where it is now all the same.
TEST_P(RepaintTest, AWindowMovedByAnotherProgramShowsThePictureWhereItIs) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    XQueryTree(reader_, DefaultRootWindow(reader_), &root, &parent, &children, &count);
    ASSERT_GT(count, 0u) << "the window is not on the screen";
    const Window window = children[count - 1];
    XFree(children);
    XMoveWindow(reader_, window, 100, 60);
    XSync(reader_, False);

    // The screen tells the window system where the window went, as a change of its client area.
    bool reported = false;
    WaitUntil(
        [&] {
            standin::InputEvent event;
            while (screen_->pollEvent(event)) {
                reported = reported || (event.kind == standin::InputKind::Resize &&
                                        event.rect.left == 100 && event.rect.top == 60);
            }
            Present({0, 0, 640, 400});
            return reported;
        },
        5s);
    ASSERT_TRUE(reported) << "the screen never told the window system where the window went";

    const std::vector<std::uint32_t> expected = Expected(picture_, 640, 400, {0, 0, 640, 400});
    EXPECT_EQ(WaitToShow(
                  expected,
                  [&] {
                      PumpEvents();
                      Present({0, 0, 640, 400}); // where the window system has the client area
                  },
                  100, 60),
              "")
        << "before the window system learnt of the move";

    ShowWindow(640, 400, 100, 60); // the window system learns where the window is
    EXPECT_EQ(WaitToShow(
                  expected,
                  [&] {
                      PumpEvents();
                      Present({100, 60, 740, 460});
                  },
                  100, 60),
              "")
        << "once the window system had the window where it is";
}

INSTANTIATE_TEST_SUITE_P(, RepaintTest,
                         ::testing::Values(standin::sdl::PresentPath::ServerScaled,
                                           standin::sdl::PresentPath::WindowSurface),
                         [](const ::testing::TestParamInfo<standin::sdl::PresentPath>& info) {
                             return info.param == standin::sdl::PresentPath::ServerScaled
                                        ? "ServerScaled"
                                        : "WindowSurface";
                         });

// An X server without one of the extensions that the server's scaling needs: that way is
// refused, saying which is missing, and the screen shows its pictures through SDL's window
// surface instead.
class MissingExtensionTest : public ServerScalingTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(MissingExtensionTest, TheScreenFallsBackToTheWindowSurface) {
    const std::string& extension = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartServer({"-extension", extension}));
    std::string whyNot;
    EXPECT_FALSE(standin::sdl::open(whyNot, standin::sdl::PresentPath::ServerScaled))
        << "the X server's scaling was taken without " << extension;
    EXPECT_NE(whyNot.find(extension), std::string::npos)
        << "the reason does not name " << extension << ": " << whyNot;

    ASSERT_NO_FATAL_FAILURE(OpenScreen(standin::sdl::PresentPath::Automatic));
    ShowWindow(640, 400);
    EXPECT_EQ(
        WaitToShowPresented(Expected(picture_, 640, 400, {100, 50, 540, 325}), {100, 50, 540, 325}),
        "");
}

INSTANTIATE_TEST_SUITE_P(, MissingExtensionTest, ::testing::Values("MIT-SHM", "RENDER"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "MIT-SHM" ? std::string("SharedMemory")
                                                            : info.param;
                         });

// A window of a 32-bit visual (SDL_VIDEO_X11_VISUALID), whose pixels have alpha: the picture and
// its bands reach it opaque, as a compositor must show them. The X server does not scale into it,
// so its pictures go through SDL's window surface.
TEST_F(ServerScalingTest, AWindowWithAlphaGetsOpaquePixels) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    XVisualInfo visual;
    ASSERT_TRUE(XMatchVisualInfo(reader_, DefaultScreen(reader_), 32, TrueColor, &visual))
        << "Xvfb offers no 32-bit visual";
    setenv("SDL_VIDEO_X11_VISUALID", std::to_string(visual.visualid).c_str(), 1);
    OpenScreen(standin::sdl::PresentPath::Automatic);
    unsetenv("SDL_VIDEO_X11_VISUALID");
    ASSERT_TRUE(screen_);
    ShowWindow(640, 480);
    const RECT destination{0, 40, 640, 440};
    Window window = None;
    std::string alpha;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Present(destination);
            PumpEvents();
            Window root = None, parent = None, *children = nullptr;
            unsigned count = 0;
            XQueryTree(reader_, DefaultRootWindow(reader_), &root, &parent, &children, &count);
            window = count > 0 ? children[count - 1] : None;
            if (children) {
                XFree(children);
            }
            XWindowAttributes attributes;
            if (!window || !XGetWindowAttributes(reader_, window, &attributes) ||
                attributes.depth != 32) {
                alpha = "no 32-bit window";
                return false;
            }
            XImage* image = XGetImage(reader_, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
            if (!image) {
                alpha = "the window could not be read back";
                return false;
            }
            int transparent = 0;
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    transparent += (XGetPixel(image, x, y) >> 24) != 0xff;
                }
            }
            XDestroyImage(image);
            alpha = std::to_string(transparent) + " pixels are not opaque";
            return transparent == 0;
        },
        10s))
        << alpha;
}

} // namespace
} // namespace demo_test
