// demo.exe under Wine on a private X screen: its one window, the client size the screen calls
// for, the SDK version it asks Direct3D for, frames presented all along, the full-screen toggle on
// Alt+Enter, and exit code 0 on Escape.
//
// Wine's Direct3D draws the render child window offscreen, and on an X server without a
// compositing manager that picture never reaches a screenshot; the frames are counted in Wine's
// Direct3D 8 trace instead, and render_frame_test.cpp checks the pictures themselves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "windows/wine_session.h"

using namespace demo_test;
using std::chrono::milliseconds;

namespace {

const char kTitle[] = "DirectX Demo (Alt+Enter=Fullscreen)";
const milliseconds kPatience(20000);

// The demo started under Wine with its Direct3D 8 calls traced.
class RunningDemo {
  public:
    explicit RunningDemo(WineSession& session) : session_(session) {
        pid_ = session.Start(DEMO_EXE, {}, "demo.log", "trace+d3d8");
    }
    ~RunningDemo() { session_.WaitForExit(pid_, milliseconds(0)); }

    // Waits for exactly one visible window with the title and gives it.
    std::string Window() {
        std::vector<std::string> windows;
        WaitUntil([&] { return !(windows = session_.WindowsTitled(kTitle)).empty(); }, kPatience);
        EXPECT_EQ(windows.size(), 1u) << session_.Tool("xwininfo -root -tree");
        return windows.empty() ? "" : windows[0];
    }

    // The SDK version of every Direct3DCreate8 call, as Wine's trace prints it ("0x78").
    std::vector<std::string> SdkVersions() const {
        const std::string log = ReadFile(session_.directory() + "/demo.log");
        const std::string mark = "Direct3DCreate8 sdk_version ";
        std::vector<std::string> versions;
        for (std::size_t at = 0; (at = log.find(mark, at)) != log.npos; ++at) {
            const std::size_t start = at + mark.size();
            versions.push_back(log.substr(start, log.find_first_of(".\n", start) - start));
        }
        return versions;
    }

    int Presents() const {
        std::string log = ReadFile(session_.directory() + "/demo.log");
        int count = 0;
        for (std::size_t at = 0; (at = log.find("d3d8_device_Present", at)) != log.npos; ++at) {
            ++count;
        }
        return count;
    }

    // True when at least `frames` more frames are presented within the patience.
    bool PresentsMore(int frames) const {
        int start = Presents();
        return WaitUntil([&] { return Presents() >= start + frames; }, kPatience);
    }

    // Presses `keys` in `window` until `done` holds: a key that arrives while Wine is still
    // setting up the window's activation is lost, so an unanswered press is repeated.
    bool PressUntil(const std::string& window, const std::string& keys,
                    const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            WaitUntil(
                [&] {
                    session_.Tool("xdotool windowactivate --sync " + window);
                    return session_.Tool("xdotool getactivewindow") == window + "\n";
                },
                kPatience);
            session_.Tool("xdotool key --clearmodifiers " + keys);
            if (WaitUntil(done, milliseconds(3000))) {
                return true;
            }
        }
        return false;
    }

    // Ends the demo with Escape and gives its exit code.
    std::optional<int> Escape(const std::string& window) {
        PressUntil(window, "Escape", [&] { return session_.ExitCode(pid_).has_value(); });
        return session_.WaitForExit(pid_, milliseconds(0));
    }

  private:
    WineSession& session_;
    pid_t pid_ = -1;
};

struct ScreenCase {
    int width;
    int height;
    int clientHeight;
};

} // namespace

TEST(Demo, OpensOneWindowWithTheClientAreaTheScreenCallsForAndEndsOnEscape) {
    // A 4:3 screen is tall, a 16:10 one is not.
    for (ScreenCase screen : {ScreenCase{1024, 768, 480}, ScreenCase{1280, 800, 400}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        WineSession session(screen.width, screen.height, true);
        ASSERT_TRUE(session.ok()) << session.failure();
        RunningDemo demo(session);
        std::string window = demo.Window();
        ASSERT_FALSE(window.empty());

        std::optional<Geometry> client = session.WindowGeometry(window);
        ASSERT_TRUE(client);
        EXPECT_EQ(client->width, 640);
        EXPECT_EQ(client->height, screen.clientHeight);
        EXPECT_EQ(2 * client->x + client->width, screen.width) << "centred across the screen";
        EXPECT_TRUE(demo.PresentsMore(1));
        // The DirectX 8.0 SDK's version, 120, and not the toolchain header's 220.
        EXPECT_EQ(demo.SdkVersions(), std::vector<std::string>{"0x78"});

        EXPECT_EQ(demo.Escape(window), 0);
    }
}

TEST(Demo, KeepsPresentingAndTogglesFullScreenOnAltEnter) {
    WineSession session(1024, 768, true);
    ASSERT_TRUE(session.ok()) << session.failure();
    RunningDemo demo(session);
    std::string window = demo.Window();
    ASSERT_FALSE(window.empty());
    std::optional<Geometry> framed = session.WindowGeometry(window);
    ASSERT_TRUE(framed);
    EXPECT_TRUE(demo.PresentsMore(30));

    const Geometry wholeScreen{0, 0, 1024, 768};
    EXPECT_TRUE(demo.PressUntil(window, "alt+Return",
                                [&] { return session.WindowGeometry(window) == wholeScreen; }));
    EXPECT_TRUE(demo.PresentsMore(30)) << "presents in full screen";

    EXPECT_TRUE(demo.PressUntil(window, "alt+Return",
                                [&] { return session.WindowGeometry(window) == framed; }));
    EXPECT_TRUE(demo.PresentsMore(30)) << "presents in the framed window again";

    EXPECT_EQ(demo.Escape(window), 0);
}
