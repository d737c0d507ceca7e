// The demo in a real window on an X desktop, as a user sees it: the window, its picture, the
// full-screen toggle, the cursor and the ways to end the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop_session.h"
#include "desktop/demo_window.h"
#include "desktop/picture_checks.h"

namespace demo_test {
namespace {

// The framed client area as the window system places it: the whole window centred.
Geometry CentredClient(int screenWidth, int screenHeight, int width, int height) {
    RECT outer{0, 0, width, height};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    const int x = (screenWidth - (outer.right - outer.left)) >> 1;
    const int y = (screenHeight - (outer.bottom - outer.top)) >> 1;
    return {x - outer.left, y - outer.top, width, height};
}

// The programs the tests drive the desktop with that are not on the PATH.
std::string MissingTools() {
    std::string missing;
    for (const char* tool :
         {"Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "xprop", "xmessage", "import"}) {
        const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            missing += std::string(missing.empty() ? "" : ", ") + tool;
        }
    }
    return missing;
}

class DemoWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = MissingTools();
        ASSERT_EQ(missing, "") << "the desktop tests need these programs; "
                                  "scripts/install-deps --tests installs them";
    }

    // A desktop of `width` x `height` with the demo's window on it.
    void Start(int width, int height, bool windowManager = true) {
        session_ = std::make_unique<DesktopSession>(width, height, windowManager);
        ASSERT_TRUE(session_->ok()) << session_->failure();
        session_->StartDemo();
        std::vector<std::string> windows;
        ASSERT_TRUE(
            WaitUntil([&] { return !(windows = session_->DemoWindows()).empty(); }, kPatience))
            << "no window; the demo said: " << session_->DemoOutput();
        window_ = windows.front();
    }

    // Waits until the client area is `expected`; returns what it is in the end.
    Geometry WaitForClient(const Geometry& expected) {
        Geometry now;
        WaitUntil(
            [&] {
                now = session_->WindowGeometry(window_).value_or(Geometry{});
                return now == expected;
            },
            kPatience);
        return now;
    }

    bool WaitForPresents(const Geometry& area, int count) {
        return demo_test::WaitForPresents(
            [this](PngImage& image) { return session_->Screenshot(image, "presents"); }, area,
            count, kPatience);
    }

    bool WaitForStillPicture(const Geometry& area) {
        PngImage still;
        return demo_test::WaitForStillPicture(
            [this](PngImage& image) { return session_->Screenshot(image, "still"); }, area, still,
            kPatience);
    }

    // Resizes the framed window the way a user does, and gives whether the program took the new
    // size: its picture is fitted to it, with bands of `band` rows. A window still settling
    // after a change of its own takes a change of size for the window manager's answer and
    // puts the window back, so the size is set again whenever the window is seen back.
    bool ResizeAsTheUser(const Geometry& client, int width, int height, int band) {
        const Geometry resized{client.x, client.y, width, height};
        for (int attempt = 0; attempt < 5; ++attempt) {
            session_->Tool("xdotool windowsize --sync " + window_ + " " + std::to_string(width) +
                           " " + std::to_string(height));
            bool fitted = false;
            WaitUntil(
                [&] {
                    const Geometry now = session_->WindowGeometry(window_).value_or(Geometry{});
                    PngImage image;
                    fitted = now == resized && session_->Screenshot(image, "resizing") &&
                             CheckPicture(image, resized, band).AllPass();
                    return fitted || now == client;
                },
                kPatience);
            if (fitted) {
                return true;
            }
        }
        return false;
    }

    // Waits for the picture to fill `client` but for black bands of `band` rows above and below
    // it (the first frames, or the first ones after a change, may still be on their way), then
    // checks it.
    void ExpectPicture(const Geometry& client, int band, const std::string& name) {
        const PictureCheck check =
            WaitForPicture([&](PngImage& image) { return session_->Screenshot(image, name); },
                           client, band, kPatience);
        EXPECT_TRUE(check.topBand) << "the top band, in " << name;
        EXPECT_TRUE(check.bottomBand) << "the bottom band, in " << name;
        EXPECT_TRUE(check.topRow) << "the picture's top row, in " << name;
        EXPECT_TRUE(check.bottomRow) << "the picture's bottom row, in " << name;
        EXPECT_TRUE(check.torus) << "the torus, in " << name;
    }

    void PressKeys(const std::string& keys) {
        // The pointer over the window: without a window manager the keyboard follows it.
        const std::optional<Geometry> g = session_->WindowGeometry(window_);
        ASSERT_TRUE(g) << "the window is gone before " << keys;
        const std::string centre =
            std::to_string(g->x + g->width / 2) + " " + std::to_string(g->y + g->height / 2);
        session_->Tool("xdotool mousemove " + centre + " key " + keys);
    }

    bool Framed() {
        const std::vector<int> extents = session_->FrameExtents(window_);
        for (int extent : extents) {
            if (extent > 0) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<DesktopSession> session_;
    std::string window_;
};

TEST_F(DemoWindowTest, OnATallScreenOneCentredWindowShowsThePictureBetweenBands) {
    ASSERT_NO_FATAL_FAILURE(Start(1024, 768));
    EXPECT_EQ(session_->DemoWindows().size(), 1u);
    EXPECT_EQ(session_->WindowTitle(window_), kTitle);
    const Geometry client = CentredClient(1024, 768, 640, 480);
    EXPECT_EQ(Describe(WaitForClient(client)), Describe(client));
    EXPECT_TRUE(Framed());
    ExpectPicture(client, 40, "tall");
}

TEST_F(DemoWindowTest, OnAWideScreenThePictureFillsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Start(1920, 1080));
    const Geometry client = CentredClient(1920, 1080, 640, 400);
    EXPECT_EQ(Describe(WaitForClient(client)), Describe(client));
    ExpectPicture(client, 0, "wide");
}

// Alt+Enter there and back, with and without a window manager (which full screen asks for).
class FullScreenToggleTest : public DemoWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FullScreenToggleTest, AltEnterCoversTheScreenAndAgainRestoresTheWindow) {
    const bool windowManager = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(1024, 768, windowManager));
    const Geometry framed = CentredClient(1024, 768, 640, 480);
    const Geometry screen{0, 0, 1024, 768};
    ASSERT_EQ(Describe(WaitForClient(framed)), Describe(framed));
    ExpectPicture(framed, 40, "framed");
    EXPECT_FALSE(session_->CursorHidden());

    ASSERT_NO_FATAL_FAILURE(PressKeys("alt+Return"));
    EXPECT_EQ(Describe(WaitForClient(screen)), Describe(screen));
    EXPECT_FALSE(Framed());
    EXPECT_TRUE(WaitUntil([&] { return session_->CursorHidden(); }, kPatience))
        << "the cursor shows";
    ExpectPicture(screen, 64, "full");

    ASSERT_NO_FATAL_FAILURE(PressKeys("alt+Return"));
    EXPECT_EQ(Describe(WaitForClient(framed)), Describe(framed));
    EXPECT_EQ(Framed(), windowManager);
    EXPECT_TRUE(WaitUntil([&] { return !session_->CursorHidden(); }, kPatience)) << "no cursor";
    ExpectPicture(framed, 40, "restored");
}

INSTANTIATE_TEST_SUITE_P(, FullScreenToggleTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return info.param ? "WithWindowManager" : "WithoutWindowManager";
                         });

TEST_F(DemoWindowTest, AResizedWindowGetsThePictureFittedToIt) {
    ASSERT_NO_FATAL_FAILURE(Start(1024, 768));
    const Geometry framed = CentredClient(1024, 768, 640, 480);
    ASSERT_EQ(Describe(WaitForClient(framed)), Describe(framed));
    ASSERT_TRUE(ResizeAsTheUser(framed, 800, 600, 50))
        << "now " << Describe(session_->WindowGeometry(window_).value_or(Geometry{}));
    const Geometry resized{framed.x, framed.y, 800, 600};
    ExpectPicture(resized, 50, "resized");
}

TEST_F(DemoWindowTest, TheBandsFollowAChangeOfTheScreensResolution) {
    // 5:4 at first: the window gets 640x480 with bands; then 16:10, where no band is kept.
    ASSERT_NO_FATAL_FAILURE(Start(1280, 1024));
    const Geometry framed = CentredClient(1280, 1024, 640, 480);
    ASSERT_EQ(Describe(WaitForClient(framed)), Describe(framed));
    ExpectPicture(framed, 40, "five-by-four");
    ASSERT_TRUE(session_->ChangeResolution(1280, 800));
    // The window keeps its size and is centred on the new screen.
    const Geometry centred = CentredClient(1280, 800, 640, 480);
    EXPECT_EQ(Describe(WaitForClient(centred)), Describe(centred));
    ExpectPicture(centred, 0, "sixteen-by-ten");
}

TEST_F(DemoWindowTest, WhileAnotherWindowHasTheFocusThePictureStandsStill) {
    ASSERT_NO_FATAL_FAILURE(Start(1024, 768));
    const Geometry client = CentredClient(1024, 768, 640, 480);
    ExpectPicture(client, 40, "active");
    EXPECT_TRUE(WaitForPresents(client, 3)) << "no animation while active";

    const std::string other = "another window";
    session_->StartProgram("xmessage", {"-geometry", "+0+0", other}, "xmessage.log");
    std::vector<std::string> others;
    ASSERT_TRUE(
        WaitUntil([&] { return !(others = session_->VisibleWindows("--class Xmessage")).empty(); },
                  kPatience))
        << "no xmessage window";
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string active = session_->Tool("xdotool getactivewindow");
            for (const std::string& window : others) {
                if (active == window + "\n") {
                    return true;
                }
            }
            return false;
        },
        kPatience))
        << "the other window never took the focus";
    // The frames that the messages of the change still bring may show first.
    EXPECT_TRUE(WaitForStillPicture(client)) << "animation while another window has the focus";

    session_->Tool("xdotool windowactivate --sync " + window_);
    EXPECT_TRUE(WaitForPresents(client, 3)) << "no animation once active again";
    ExpectPicture(client, 40, "reactivated");
}

TEST_F(DemoWindowTest, AMinimisedWindowComesBackInPlaceWithItsPicture) {
    ASSERT_NO_FATAL_FAILURE(Start(1024, 768));
    const Geometry framed = CentredClient(1024, 768, 640, 480);
    ExpectPicture(framed, 40, "before");
    session_->Tool("xdotool windowminimize --sync " + window_);
    EXPECT_TRUE(WaitUntil([&] { return session_->DemoWindows().empty(); }, kPatience))
        << "still on the screen";
    session_->Tool("wmctrl -i -a " + window_);
    EXPECT_EQ(Describe(WaitForClient(framed)), Describe(framed));
    ExpectPicture(framed, 40, "after");
    EXPECT_TRUE(WaitForPresents(framed, 3)) << "no animation after the restore";
}

TEST_F(DemoWindowTest, EscapeEndsTheProgramWithExitCodeZero) {
    ASSERT_NO_FATAL_FAILURE(Start(1024, 768));
    ExpectPicture(CentredClient(1024, 768, 640, 480), 40, "running");
    ASSERT_NO_FATAL_FAILURE(PressKeys("Escape"));
    const ExitStatus status = session_->WaitForDemoExit(kPatience);
    ASSERT_TRUE(status.exited) << "still running after Escape";
    EXPECT_EQ(status.code, 0);
}

TEST_F(DemoWindowTest, TheWindowManagersCloseRequestEndsTheProgramWithExitCodeZero) {
    ASSERT_NO_FATAL_FAILURE(Start(1024, 768));
    ExpectPicture(CentredClient(1024, 768, 640, 480), 40, "running");
    session_->Tool("wmctrl -i -c " + window_);
    const ExitStatus status = session_->WaitForDemoExit(kPatience);
    ASSERT_TRUE(status.exited) << "still running after the close request";
    EXPECT_EQ(status.code, 0);
}

} // namespace
} // namespace demo_test
