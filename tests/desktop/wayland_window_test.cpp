// The demo in a real window on a Wayland desktop without X (sway's headless back end), as a user
// sees it: the window with its title and render-frame's picture, the compositor's full screen
// and back, the pause while another window has the focus, a change of the output's mode, Escape,
// and the compositor going away.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/demo_window.h"
#include "desktop/picture_checks.h"
#include "desktop/running_state.h"
#include "desktop/wayland_session.h"
#include "support/render_frame.h"
#include "support/frame_sequence.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

// This 16:10 shape is also that of the 320x200 picture (1600/320 = 1000/200 = 5), so in full
// screen the picture fills the output and the tests expect bands of 0 rows. The test that changes
// the mode writes 1600x1000 out again in its sway command; the two must stay equal.
const Geometry kOutput{0, 0, 1600, 1000};

std::string Describe(const std::optional<WaylandView>& view) {
    if (!view) {
        return "no window";
    }
    return "'" + view->title + "' " + demo_test::Describe(view->client) +
           (view->fullScreen ? ", full screen" : "") + (view->focused ? ", focused" : "");
}

// Asks the shell for each tool and joins the names it can't find, as in "grim, jq"; an empty
// string means that all were found. setpriv is looked for even when the tests don't run as root,
// though the session uses it only then.
std::string MissingTools() {
    std::string missing;
    for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "wev", "jq", "setpriv"}) {
        const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            missing += std::string(missing.empty() ? "" : ", ") + tool;
        }
    }
    return missing;
}

// The pixels of `client` that are not the 320x200 `picture` stretched over it, nearest
// neighbour, as the screen stretches it.
int Mismatches(const PngImage& image, const Geometry& client,
               const std::vector<std::uint32_t>& picture) {
    int wrong = 0;
    for (int y = 0; y < client.height; ++y) {
        for (int x = 0; x < client.width; ++x) {
            const Rgb seen = ColorAt(image, client.x + x, client.y + y);
            // Integer division picks the source pixel: in a 640x400 client, x = 639 gives column
            // 639 * 320 / 640 = 319 and y = 399 gives row 399 * 200 / 400 = 199. `picture` must
            // therefore hold 64000 pixels. An empty client never gets here, so nothing is divided
            // by zero.
            const std::uint32_t want =
                picture[std::size_t(y * 200 / client.height) * 320 + x * 320 / client.width];
            // The comparison adds 0 or 1, so a pixel counts once however many of its channels
            // differ.
            wrong += seen.r != int(want >> 16 & 0xFF) || seen.g != int(want >> 8 & 0xFF) ||
                     seen.b != int(want & 0xFF);
        }
    }
    return wrong;
}

class WaylandDemoTest : public ::testing::Test {
  protected:
    void SetUp() override { StartSession(false); }

    // sway on an output of kOutput's size, and a second one beside it where asked.
    void StartSession(bool secondOutput) {
        const std::string missing = MissingTools();
        ASSERT_EQ(missing, "") << "the Wayland tests need these programs; "
                                  "scripts/install-deps --tests installs them";
        session_ = std::make_unique<WaylandSession>(FreshRunDirectory(DESKTOP_TESTS_DIR),
                                                    kOutput.width, kOutput.height, 1, secondOutput);
        ASSERT_TRUE(session_->ok()) << session_->failure();
    }

    void TearDown() override {
        // TearDown also runs when SetUp has failed; session_ is still null if a tool was missing.
        // The session is destroyed only with the fixture, after this, so a compositor that is
        // still up can be asked for its tree and screen.
        if (HasFailure() && session_) {
            PngImage image;
            session_->Screenshot(image, "at-failure");
            std::printf("sway's tree at the failure:\n%s\nscreenshot: %s/at-failure.png\n",
                        session_->Tree().c_str(), session_->directory().c_str());
        }
    }

    // Starts the demo with only WAYLAND_DISPLAY set and waits for its window to show the
    // picture where sway has put it (sway may place a new window more than once).
    void StartDemo() {
        started_ = steady_clock::now();
        demo_ = session_->StartClient(DEMO_PROGRAM, {}, "demo.log");
        std::optional<WaylandView> view;
        ASSERT_TRUE(WaitUntil(
            [&] {
                PngImage image;
                return (view = session_->ViewOf(demo_)) && view->client.width > 0 &&
                       session_->Screenshot(image, "started") &&
                       CheckPicture(image, Physical(view->client), 0).AllPass();
            },
            kPatience))
            << "no window showing the picture (started.png): " << Describe(view)
            << "; the demo said: " << DemoOutput();
        framed_ = view->client;
    }

    std::string DemoOutput() const { return ReadFile(session_->directory() + "/demo.log"); }

    // An area of sway's tree (in the pixels windows are measured in) in the output's real pixels,
    // as the screenshots have them.
    Geometry Physical(const Geometry& logical) const {
        auto real = [this](int value) { return int(std::lround(value * scale_)); };
        return {real(logical.x), real(logical.y), real(logical.width), real(logical.height)};
    }

    // Gives the view read last, also when the time runs out, and none if there was no window then.
    // A returned view alone doesn't prove that `test` held; a caller that depends on it compares
    // the fields again.
    std::optional<WaylandView> WaitForView(const std::function<bool(const WaylandView&)>& test) {
        std::optional<WaylandView> view;
        WaitUntil([&] { return (view = session_->ViewOf(demo_)) && test(*view); }, kPatience);
        return view;
    }

    // Waits for the picture in `client` with bands of `band` rows, then checks it where it is
    // on the output (sway leaves a window where it is when the output gets smaller).
    void ExpectPicture(const Geometry& client, int band, const std::string& name) {
        const PictureCheck check =
            WaitForPicture([&](PngImage& image) { return session_->Screenshot(image, name); },
                           client, band, kPatience);
        EXPECT_TRUE(check.AllPass())
            << "the picture in " << demo_test::Describe(client) << " with bands of " << band
            << " rows, in " << name << ".png: " << Describe(check);
    }

    bool WaitForPresents(const Geometry& area, int count) {
        // The namespace has to be named: the member of the same name would otherwise hide the
        // function and the call would not compile.
        return demo_test::WaitForPresents(
            [this](PngImage& image) { return session_->Screenshot(image, "presents"); }, area,
            count, kPatience);
    }

    bool WaitForStillPicture(const Geometry& area, PngImage& still) {
        return demo_test::WaitForStillPicture(
            [this](PngImage& image) { return session_->Screenshot(image, "still"); }, area, still,
            kPatience);
    }

    // Gives another client the focus: wev, a window that shows the events it gets.
    void FocusAnotherWindow() {
        // No command moves the focus here; the loop below waits until sway reports it on the new
        // window. The session's sway config matches the app_id "wev" and keeps that window at
        // 160x100 in the top left corner.
        other_ = session_->StartClient("wev", {}, "wev.log");
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::optional<WaylandView> view = session_->ViewOf(other_);
                return view && view->focused;
            },
            kPatience))
            << "the other window never took the focus";
    }

    void FocusTheDemo() {
        // Chosen by process id, since wev's window stays open beside the demo's.
        ASSERT_TRUE(session_->Command("[pid=" + std::to_string(demo_) + "] focus"));
        EXPECT_TRUE(WaitForView([](const WaylandView& view) { return view.focused; }))
            << "the demo's window did not get the focus back";
    }

    void PressAltEnter() {
        // Success means that wtype has run, not that the demo has reacted, so callers wait for the
        // view to change. The same keys lead into full screen and out of it.
        ASSERT_TRUE(session_->Type({"-M", "alt", "-k", "Return", "-m", "alt"}));
    }

    std::unique_ptr<WaylandSession> session_;
    double scale_ = 1; // the output's
    pid_t demo_ = -1;
    pid_t other_ = -1;
    // The demo's client area in output coordinates while it is not in full screen, as the tests
    // expect to find it again.
    Geometry framed_;
    steady_clock::time_point started_;
};

TEST_F(WaylandDemoTest, OneWindowWithTheTitleShowsRenderFramesPicture) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::optional<WaylandView> view = session_->ViewOf(demo_);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->title, kTitle);
    EXPECT_FALSE(view->fullScreen);
    EXPECT_EQ(framed_.width, 640);
    EXPECT_EQ(framed_.height, 400);
    ExpectPicture(framed_, 0, "framed");

    // Paused, the demo shows one frame: find it among those it can have drawn so far.
    ASSERT_NO_FATAL_FAILURE(FocusAnotherWindow());
    PngImage still;
    ASSERT_TRUE(WaitForStillPicture(framed_, still)) << "no still picture without the focus";
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - started_);
    // An upper limit for the search: after 3000 ms it is 3000 / 10 + 20 = 320 frames. The clock is
    // read after the still picture was found, so the frame shown lies within the time counted.
    const int mostFrames = int(elapsed.count() / 10) + 20; // frames are at least 10 ms apart
    FrameSequence frames;
    int found = -1, fewest = framed_.width * framed_.height;
    // Next() is called once for each n, so n stays the number of the frame compared; skipping a
    // call would shift the number passed to ClockOfPresent below.
    for (int n = 1; n <= mostFrames && found < 0; ++n) {
        const int wrong = Mismatches(still, framed_, frames.Next());
        fewest = std::min(fewest, wrong);
        found = wrong == 0 ? n : -1;
    }
    ASSERT_GE(found, 1) << "no frame of the first " << mostFrames
                        << " matches the window; the nearest has " << fewest
                        << " pixels wrong (still.png)";
    const std::vector<std::uint32_t> tool =
        RenderedFrame(RENDER_FRAME, ClockOfPresent(found), found == 1).pixels;
    // Must stop the test on a wrong size, because Mismatches indexes all 64000 pixels without
    // checking.
    ASSERT_EQ(tool.size(), std::size_t(320 * 200)) << "render-frame's picture of present " << found;
    EXPECT_EQ(Mismatches(still, framed_, tool), 0)
        << "present " << found << " differs from render-frame's";
    // demo.log takes standard output as well as standard error, so a line on either fails this.
    EXPECT_EQ(DemoOutput(), "") << "on standard error";
}

TEST_F(WaylandDemoTest, WhileAnotherWindowHasTheFocusThePictureStandsStill) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ExpectPicture(framed_, 0, "active");
    // Shows that the picture moves before the focus goes; without it, a demo that never animates
    // would pass the still check below.
    EXPECT_TRUE(WaitForPresents(framed_, 3)) << "no animation while active";
    ASSERT_NO_FATAL_FAILURE(FocusAnotherWindow());
    PngImage still;
    EXPECT_TRUE(WaitForStillPicture(framed_, still)) << "animation without the focus";
    ASSERT_NO_FATAL_FAILURE(FocusTheDemo());
    EXPECT_TRUE(WaitForPresents(framed_, 3)) << "no animation once focused again";
    ExpectPicture(framed_, 0, "reactivated");
    EXPECT_EQ(DemoOutput(), "") << "on standard error";
}

TEST_F(WaylandDemoTest, AltEnterGoesToTheCompositorsFullScreenAndBackToTheSamePlace) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ExpectPicture(framed_, 0, "framed");

    PressAltEnter();
    std::optional<WaylandView> view =
        WaitForView([](const WaylandView& v) { return v.fullScreen && v.client == kOutput; });
    EXPECT_TRUE(view && view->fullScreen && view->client == kOutput) << Describe(view);
    ExpectPicture(kOutput, 0, "full");
    EXPECT_TRUE(WaitForPresents(kOutput, 3)) << "no animation in full screen";

    PressAltEnter();
    // Compares position as well as size, so a window that comes back elsewhere on the output
    // fails.
    view = WaitForView([&](const WaylandView& v) { return !v.fullScreen && v.client == framed_; });
    EXPECT_TRUE(view && !view->fullScreen && view->client == framed_)
        << Describe(view) << ", framed before at " << demo_test::Describe(framed_);
    ExpectPicture(framed_, 0, "restored");
    EXPECT_EQ(DemoOutput(), "") << "on standard error";
}

TEST_F(WaylandDemoTest, AChangeOfTheOutputsModeBringsTheBandsAndTakesThemAway) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ExpectPicture(framed_, 0, "sixteen-by-ten");
    ASSERT_TRUE(session_->Command("output HEADLESS-1 mode 1024x768"));
    // A tall screen: bands of a twelfth of the client's height above and below the picture.
    ExpectPicture(framed_, 400 / 12, "four-by-three");

    PressAltEnter();
    const Geometry tall{0, 0, 1024, 768};
    std::optional<WaylandView> view =
        WaitForView([&](const WaylandView& v) { return v.fullScreen && v.client == tall; });
    EXPECT_TRUE(view && view->client == tall) << Describe(view);
    // At 1024 wide a 16:10 picture is 1024 * 10 / 16 = 640 rows high; the 128 rows left over make
    // two bands of 64 = 768 / 12. In the framed window 400 / 12 rounds down to 33.
    ExpectPicture(tall, 768 / 12, "four-by-three-full");
    PressAltEnter();
    view = WaitForView([&](const WaylandView& v) { return !v.fullScreen; });
    ASSERT_TRUE(view) << "no window after leaving full screen";
    // The place is read anew, as the window may return somewhere else on the smaller output; only
    // its size is required to be the same.
    framed_ = view->client;
    EXPECT_EQ(framed_.width, 640);
    EXPECT_EQ(framed_.height, 400);
    ExpectPicture(framed_, 400 / 12, "four-by-three-restored");

    ASSERT_TRUE(session_->Command("output HEADLESS-1 mode 1600x1000"));
    ExpectPicture(framed_, 0, "sixteen-by-ten-again");
    EXPECT_EQ(DemoOutput(), "") << "on standard error";
}

TEST_F(WaylandDemoTest, EscapeEndsTheProgramWithExitCodeZeroAndNothingOnStandardError) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ExpectPicture(framed_, 0, "running");
    ASSERT_TRUE(session_->Type({"-k", "Escape"}));
    const std::optional<int> code = session_->WaitForExit(demo_, kPatience);
    ASSERT_TRUE(code) << "still running after Escape";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(DemoOutput(), "") << "on standard error";
}

// sway with a second output of 1024x768 to the right of the first: the program's screen is the
// output that its window is on, and follows that output's changes.
class TwoOutputsTest : public WaylandDemoTest {
  protected:
    void SetUp() override { StartSession(true); }
};

TEST_F(TwoOutputsTest, TheScreenIsTheOutputTheWindowIsOn) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ExpectPicture(framed_, 0, "sixteen-by-ten");
    ASSERT_TRUE(session_->Command("output HEADLESS-1 mode 1024x768"));
    ExpectPicture(framed_, 400 / 12, "four-by-three");
    ASSERT_TRUE(session_->Command("output HEADLESS-1 mode 1600x1000"));
    ExpectPicture(framed_, 0, "sixteen-by-ten-again");

    // On the 1024x768 output, a tall screen: the bands. sway leaves the focus on the first
    // output; the user who drags a window there keeps it.
    ASSERT_TRUE(session_->Command("[pid=" + std::to_string(demo_) +
                                  "] move container to output HEADLESS-2"));
    ASSERT_NO_FATAL_FAILURE(FocusTheDemo());
    const std::optional<WaylandView> view =
        WaitForView([](const WaylandView& v) { return v.client.x >= kOutput.width; });
    ASSERT_TRUE(view) << "the window did not go to the second output";
    const Geometry onSecond{view->client.x - kOutput.width, view->client.y, view->client.width,
                            view->client.height};
    auto onSecondOutput = [&](PngImage& image) {
        return session_->Screenshot(image, "second", "HEADLESS-2");
    };
    PictureCheck check = WaitForPicture(onSecondOutput, onSecond, 400 / 12, kPatience);
    EXPECT_TRUE(check.AllPass()) << "the picture on the second output in "
                                 << demo_test::Describe(onSecond)
                                 << " with bands of 33 rows, in second.png: " << Describe(check);
    // And it stays there while the program draws on (the screen is asked every half second).
    EXPECT_TRUE(demo_test::WaitForPresents(onSecondOutput, onSecond, 20, kPatience))
        << "no animation on the second output";
    PngImage later;
    ASSERT_TRUE(onSecondOutput(later));
    check = CheckPicture(later, onSecond, 400 / 12);
    EXPECT_TRUE(check.AllPass()) << "later, in second.png: " << Describe(check);
    EXPECT_EQ(DemoOutput(), "") << "on standard error";
}

// An output of 1920x1200 real pixels scaled by 1.5 and by 2 (sway 1.7 has viewports but no
// fractional scale protocol; it renders by nearest neighbour, and a buffer at the window's size
// would reach the output stretched twice, once here and once there).
class ScaledOutputTest : public WaylandDemoTest, public ::testing::WithParamInterface<double> {
  protected:
    void SetUp() override {
        const std::string missing = MissingTools();
        ASSERT_EQ(missing, "") << "the Wayland tests need these programs; "
                                  "scripts/install-deps --tests installs them";
        scale_ = GetParam();
        session_ = std::make_unique<WaylandSession>(FreshRunDirectory(DESKTOP_TESTS_DIR), 1920,
                                                    1200, scale_);
        ASSERT_TRUE(session_->ok()) << session_->failure();
    }
};

TEST_P(ScaledOutputTest, EveryPixelIsThePicturesOwnFramedAndCoveringTheWholeOutput) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    // 1280x800 or 960x600 of the window system's pixels: 16:10, no bands.
    EXPECT_EQ(framed_.width, 640);
    EXPECT_EQ(framed_.height, 400);
    const Geometry framed = Physical(framed_);

    // Paused, the window shows one frame, which is render-frame's stretched to the window's
    // real pixels.
    ASSERT_NO_FATAL_FAILURE(FocusAnotherWindow());
    PngImage still;
    ASSERT_TRUE(WaitForStillPicture(framed, still)) << "no still picture without the focus";
    EXPECT_EQ(NotAStretch(still, framed), 0) << "pixels that are no stretch of a picture";
    const int mostFrames =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - started_)
                .count() /
            10) +
        20;
    FrameSequence frames;
    int found = -1;
    for (int n = 1; n <= mostFrames && found < 0; ++n) {
        found = Mismatches(still, framed, frames.Next()) == 0 ? n : -1;
    }
    EXPECT_GE(found, 1) << "no frame of the first " << mostFrames << " stretched to "
                        << demo_test::Describe(framed) << " matches the window (still.png)";

    ASSERT_NO_FATAL_FAILURE(FocusTheDemo());
    PressAltEnter();
    const Geometry output{0, 0, 1920, 1200};
    const std::optional<WaylandView> view =
        WaitForView([&](const WaylandView& v) { return v.fullScreen; });
    EXPECT_TRUE(view && Physical(view->client) == output) << Describe(view);
    ExpectPicture(output, 0, "full");
    PngImage full;
    ASSERT_TRUE(session_->Screenshot(full, "full-checked"));
    EXPECT_EQ(NotAStretch(full, output), 0) << "pixels that are no stretch of a picture";
    EXPECT_EQ(DemoOutput(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(, ScaledOutputTest, ::testing::Values(1.5, 2.0), [](const auto& info) {
    return info.param == 1.5 ? std::string("OneAndAHalf") : std::string("Two");
});

// Weston 10 on Xvfb (its X11 back end, whose window shows its output pixel for pixel) with an
// output scaled by 2: a compositor that scales a buffer of the window's size by filtering, so
// that a picture that reaches it at the window's size shows blends of its pixels.
class FilteringCompositorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"weston", "Xvfb", "xdotool", "import"}) {
            ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
                << tool << " is missing; scripts/install-deps --tests installs it";
        }
        const std::string directory = FreshRunDirectory(DESKTOP_TESTS_DIR);
        x_ = std::make_unique<XSession>(directory, kOutput.width, kOutput.height, false);
        ASSERT_TRUE(x_->ok()) << x_->failure();
        // Short, for the socket's path.
        std::string runtime =
            (std::filesystem::temp_directory_path() / "demo-weston-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(runtime.data())) << "no runtime folder for weston";
        runtime_ = runtime;
        x_->StartProgram("weston",
                         {"--backend=x11-backend.so", "--use-pixman", "--width=1280",
                          "--height=800", "--scale=2", "--socket=" + kSocket, "--idle-time=0"},
                         "weston.log", {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY"});
        ASSERT_TRUE(WaitUntil(
            [&] {
                return std::filesystem::exists(runtime_ + "/" + kSocket) &&
                       x_->Tool("xwininfo -root -tree").find("2560x1600+0+0") != std::string::npos;
            },
            kPatience))
            << "weston did not start: " << ReadFile(directory + "/weston.log");
    }

    void TearDown() override {
        x_.reset(); // weston and the demo first
        if (!runtime_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(runtime_, error);
        }
    }

    static inline const Geometry kOutput{0, 0, 2560, 1600};
    static inline const std::string kSocket = "wayland-demo";
    std::unique_ptr<XSession> x_;
    std::string runtime_;
};

TEST_F(FilteringCompositorTest, FullScreenCoversTheOutputWithThePicturesOwnPixels) {
    const pid_t demo = x_->StartProgram(DEMO_PROGRAM, {}, "demo.log",
                                        {"DISPLAY", "WAYLAND_DISPLAY=" + kSocket,
                                         "XDG_RUNTIME_DIR=" + runtime_, "DBUS_SESSION_BUS_ADDRESS",
                                         "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0"});
    // weston's window on Xvfb takes the X server's keys while the pointer is over it, and weston
    // gives the keyboard to a new window as it shows it (where it likes): once the demo's picture
    // is on the output, Alt+Enter reaches the demo.
    x_->Tool("xdotool mousemove 1280 800");
    PngImage image;
    ASSERT_TRUE(WaitUntil(
        [&] { return x_->Screenshot(image, "framed") && CheckPicture(image, kOutput, 0).torus; },
        kPatience))
        << "the demo's window never showed (framed.png); the demo said: "
        << ReadFile(x_->directory() + "/demo.log");
    x_->Tool("xdotool key alt+Return");
    PictureCheck check;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return x_->Screenshot(image, "full") &&
                   (check = CheckPicture(image, kOutput, 0)).AllPass();
        },
        kPatience))
        << "the output is not covered by the picture (full.png): " << Describe(check)
        << "; the demo said: " << ReadFile(x_->directory() + "/demo.log");
    EXPECT_EQ(NotAStretch(image, kOutput), 0) << "blended pixels in full.png";
    x_->Tool("xdotool key Escape");
    EXPECT_EQ(x_->WaitForExit(demo, kPatience), std::optional<int>(0));
    // weston leaves the title bar to the window: SDL draws it through libdecor's plugin, and
    // libdecor without one says so here (and the window has no title bar).
    EXPECT_EQ(ReadFile(x_->directory() + "/demo.log"), "") << "the demo said something";
}

// The demo drawing in its framed window, in full screen, and waiting while another window has
// the focus.
class CompositorLossTest : public WaylandDemoTest, public ::testing::WithParamInterface<Running> {};

TEST_P(CompositorLossTest, TheProgramEndsWithALineOnStandardErrorAndExitCodeOne) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ExpectPicture(framed_, 0, "framed");
    if (GetParam() == Running::FullScreen) {
        PressAltEnter();
        ASSERT_TRUE(WaitForView([](const WaylandView& v) { return v.fullScreen; }))
            << "not in full screen";
        ExpectPicture(kOutput, 0, "full");
    }
    if (GetParam() == Running::Inactive) {
        ASSERT_NO_FATAL_FAILURE(FocusAnotherWindow());
    }

    const auto killed = steady_clock::now();
    // SIGKILL can't be caught, so sway gets no chance to close its clients in order; the demo just
    // loses its connection.
    ASSERT_EQ(kill(session_->CompositorProcess(), SIGKILL), 0);
    const std::optional<int> code = session_->WaitForExit(demo_, 5s);
    ASSERT_TRUE(code) << "still running five seconds after the compositor died";
    std::printf("ended %lld ms after the compositor\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                    steady_clock::now() - killed)
                    .count());
    EXPECT_EQ(*code, 1) << "ended by a signal, or with another code";
    const std::string output = DemoOutput();
    // Looks for the socket's name within the output, so other text around it is allowed.
    EXPECT_NE(output.find("Wayland connection to " + session_->socket()), std::string::npos)
        << "no word of the compositor on standard error: " << output;
}

INSTANTIATE_TEST_SUITE_P(, CompositorLossTest,
                         ::testing::Values(Running::Framed, Running::FullScreen, Running::Inactive),
                         RunningName);

} // namespace
} // namespace demo_test
