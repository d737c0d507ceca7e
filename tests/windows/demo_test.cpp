// demo.exe under Wine on a private X screen: its one window, the client size the screen calls
// for, the SDK version it asks Direct3D for, frames presented all along, the full-screen toggle on
// Alt+Enter, and exit code 0 on Escape.
//
// Wine's Direct3D draws the render child window offscreen, and on an X server without a
// compositing manager that picture never reaches a screenshot; the frames are counted in Wine's
// Direct3D 8 trace instead, and render_frame_test.cpp checks the pictures themselves.
//
// Each key is pressed once: Alt+Enter pressed again because the first one seemed slow would
// toggle twice. It is pressed when the window has the keyboard focus and the demo is presenting
// (an inactive demo waits for messages and would ignore the toggle), and Wine's key trace tells
// that the press reached the demo's X client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "windows/wine_session.h"

using namespace demo_test;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

const char kTitle[] = "DirectX Demo (Alt+Enter=Fullscreen)";
const milliseconds kPatience(20000);
// Presents that show the demo's loop running, not waiting in WaitMessage for one message each.
const int kRunningPresents = 5;

// Wine's trace of the demo, read as it grows: the presents, the SDK versions asked for, the
// key presses that reached the demo's X client and those its message loop translated, and the
// last lines.
class WineTrace {
  public:
    explicit WineTrace(std::string path) : path_(std::move(path)) {}

    void Update() {
        std::ifstream file(path_, std::ios::binary);
        file.seekg(std::streamoff(read_));
        std::string text(std::istreambuf_iterator<char>(file), {});
        const std::size_t complete = text.rfind('\n');
        if (complete == std::string::npos) {
            return;
        }
        read_ += complete + 1;
        std::istringstream lines(text.substr(0, complete + 1));
        for (std::string line; std::getline(lines, line);) {
            Take(line);
        }
    }

    int presents = 0;
    std::vector<std::string> sdkVersions;    // as the trace prints them ("0x78")
    std::vector<std::string> keysReceived;   // X key names
    std::vector<std::string> keysTranslated; // those with characters, as TranslateMessage saw them
    std::deque<std::string> lastLines;

  private:
    void Take(const std::string& line) {
        const std::string sdk = "Direct3DCreate8 sdk_version ";
        if (line.find("d3d8_device_Present ") != std::string::npos) {
            ++presents;
        } else if (const std::size_t at = line.find(sdk); at != std::string::npos) {
            const std::size_t start = at + sdk.size();
            sdkVersions.push_back(line.substr(start, line.find_first_of(". ", start) - start));
        } else if (line.find("X11DRV_KeyEvent KeyPress : keysym=") != std::string::npos) {
            keysReceived.push_back(KeyName(line));
        } else if (line.find("X11DRV_ToUnicodeEx KeyPress : keysym=") != std::string::npos) {
            keysTranslated.push_back(KeyName(line));
        }
        lastLines.push_back(line);
        if (lastLines.size() > 4) {
            lastLines.pop_front();
        }
    }

    // "... keysym=ff0d (Return), # of chars=1 ..." names Return.
    static std::string KeyName(const std::string& line) {
        const std::size_t open = line.find('(', line.find("keysym="));
        const std::size_t close = line.find(')', open);
        return open == std::string::npos ? line : line.substr(open + 1, close - open - 1);
    }

    std::string path_;
    std::size_t read_ = 0;
};

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text.empty() ? "none" : text;
}

// The demo started under Wine with its Direct3D 8 calls and the key presses Wine receives for it
// traced.
class RunningDemo {
  public:
    explicit RunningDemo(WineSession& session)
        : session_(session), trace_(session.directory() + "/demo.log") {
        pid_ = session.Start(DEMO_EXE, {}, "demo.log", "trace+d3d8,trace+key");
    }
    ~RunningDemo() { session_.WaitForExit(pid_, milliseconds(0)); }

    // Waits for exactly one visible window with the title, framed by the window manager and
    // given the keyboard focus, and gives it.
    std::string Window() {
        std::vector<std::string> windows;
        const bool framed = WaitUntil(
            [&] {
                windows = session_.WindowsTitled(kTitle);
                return windows.size() == 1 && !session_.FrameExtents(windows[0]).empty();
            },
            kPatience);
        if (!framed) {
            ADD_FAILURE() << "no single framed window titled " << kTitle << "\n" << Seen("window");
            return "";
        }
        if (!Focus(windows[0])) {
            ADD_FAILURE() << "the window never got the keyboard focus\n" << Seen("focus");
            return "";
        }
        return windows[0];
    }

    // The SDK version of every Direct3DCreate8 call, as Wine's trace prints it ("0x78").
    std::vector<std::string> SdkVersions() {
        trace_.Update();
        return trace_.sdkVersions;
    }

    int Presents() {
        trace_.Update();
        if (trace_.presents != lastPresents_) {
            lastPresents_ = trace_.presents;
            lastPresentSeen_ = steady_clock::now();
        }
        return trace_.presents;
    }

    // True when at least `frames` more frames are presented within the patience.
    bool PresentsMore(int frames) {
        const int start = Presents();
        return WaitUntil([&] { return Presents() >= start + frames; }, kPatience);
    }

    // Presses `keys` (xdotool's names) once the window has the keyboard focus and the demo is
    // presenting; true when Wine has received the press of `lastKey` (an X key name) for it.
    bool Press(const std::string& window, const std::string& keys, const std::string& lastKey) {
        if (!Focus(window)) {
            ADD_FAILURE() << "the window never got the keyboard focus\n" << Seen("focus");
            return false;
        }
        if (!PresentsMore(kRunningPresents)) {
            ADD_FAILURE() << "the demo does not present while it has the focus\n"
                          << Seen("inactive");
            return false;
        }
        const std::size_t before = KeysReceived(lastKey);
        session_.Tool("xdotool key --clearmodifiers " + keys);
        if (!WaitUntil([&] { return KeysReceived(lastKey) > before; }, kPatience)) {
            ADD_FAILURE() << "Wine never received " << keys << "\n" << Seen("keys");
            return false;
        }
        return true;
    }

    // Ends the demo with Escape and gives its exit code.
    std::optional<int> Escape(const std::string& window) {
        if (!Press(window, "Escape", "Escape")) {
            return std::nullopt;
        }
        std::optional<int> code = session_.WaitForExit(pid_, kPatience);
        EXPECT_TRUE(code) << "still running after Escape\n" << Seen("escape");
        return code;
    }

    // What the test saw, for a failure's message: the presents, the keys Wine received, the end
    // of Wine's log, the windows and the focus; the screen goes to `name`.png in the test's
    // folder.
    std::string Seen(const std::string& name) {
        const int presents = Presents();
        const auto since =
            std::chrono::duration_cast<milliseconds>(steady_clock::now() - lastPresentSeen_);
        std::ostringstream text;
        text << presents << " presents";
        if (presents > 0) {
            text << ", the last seen " << since.count() << " ms ago";
        }
        text << "\nkeys Wine received: " << Joined(trace_.keysReceived)
             << "; translated by the demo's loop: " << Joined(trace_.keysTranslated)
             << "\nthe end of Wine's log:\n";
        for (const std::string& line : trace_.lastLines) {
            text << line << "\n";
        }
        text << session_.DescribeScreen(name);
        return text.str();
    }

  private:
    std::size_t KeysReceived(const std::string& key) {
        trace_.Update();
        return std::count(trace_.keysReceived.begin(), trace_.keysReceived.end(), key);
    }

    // Asks the window manager to activate the window until the window has the keyboard focus.
    bool Focus(const std::string& window) {
        const auto focused = [&] {
            return session_.Tool("xdotool getwindowfocus") == window + "\n";
        };
        const auto deadline = steady_clock::now() + kPatience;
        while (!focused()) {
            if (steady_clock::now() > deadline) {
                return false;
            }
            session_.Tool("xdotool windowactivate " + window);
            WaitUntil(focused, milliseconds(1000));
        }
        return true;
    }

    WineSession& session_;
    WineTrace trace_;
    pid_t pid_ = -1;
    int lastPresents_ = 0;
    steady_clock::time_point lastPresentSeen_ = steady_clock::now();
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
        ASSERT_TRUE(client) << demo.Seen("client");
        EXPECT_EQ(client->width, 640);
        EXPECT_EQ(client->height, screen.clientHeight);
        EXPECT_EQ(2 * client->x + client->width, screen.width) << "centred across the screen";
        EXPECT_TRUE(demo.PresentsMore(1)) << demo.Seen("presents");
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
    ASSERT_TRUE(framed) << demo.Seen("framed");
    EXPECT_TRUE(demo.PresentsMore(30)) << demo.Seen("presents-framed");

    const Geometry wholeScreen{0, 0, 1024, 768};
    ASSERT_TRUE(demo.Press(window, "alt+Return", "Return"));
    EXPECT_TRUE(WaitUntil([&] { return session.WindowGeometry(window) == wholeScreen; }, kPatience))
        << "Alt+Enter did not cover the screen\n"
        << demo.Seen("to-full-screen");
    EXPECT_TRUE(demo.PresentsMore(30)) << "presents in full screen\n"
                                       << demo.Seen("presents-full-screen");

    ASSERT_TRUE(demo.Press(window, "alt+Return", "Return"));
    EXPECT_TRUE(WaitUntil([&] { return session.WindowGeometry(window) == framed; }, kPatience))
        << "Alt+Enter did not bring back the framed window at " << Describe(*framed) << "\n"
        << demo.Seen("to-framed");
    EXPECT_TRUE(demo.PresentsMore(30)) << "presents in the framed window again\n"
                                       << demo.Seen("presents-framed-again");

    EXPECT_EQ(demo.Escape(window), 0);
}
