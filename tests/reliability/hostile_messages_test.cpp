// Another program posting random messages to the main window and the render child while the
// program runs: nothing crashes or misbehaves (the sanitizer build checks every access), the
// program keeps drawing, and Escape still ends it with 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/window.h"
#include "display/display.h"
#include "reliability/hostile_messages.h"
#include "reliability/reliability_run.h"

using namespace reliability;
using namespace standin::testing;

namespace {

// Posts a burst of the source's messages to each window whenever the program has taken every
// message: the program takes one message per frame, so the queue never grows without end.
class Poster {
  public:
    explicit Poster(std::uint64_t seed) : source_(seed) {}

    void operator()(const PresentRecord&, int frame) {
        MSG waiting;
        if (frame < kHostileFrames && !PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
            for (HWND window : {g_window->hWnd, g_display->hRenderWnd}) {
                for (int i = 0; i < 4; ++i) {
                    hostile::Message m = source_.Next();
                    const bool taken =
                        PostMessageA(window, m.message, WPARAM(m.wParam), LPARAM(m.lParam));
                    posted_ += taken;
                    refused_ += !taken;
                }
            }
        }
        if (frame == kHostileFrames) {
            note(std::to_string(posted_));
            note(std::to_string(refused_));
        }
    }

  private:
    hostile::MessageSource source_;
    int posted_ = 0;
    int refused_ = 0;
};

// Where the keyboard focus is, in words.
std::string FocusName() {
    const HWND focus = GetFocus();
    if (focus == g_window->hWnd) {
        return "the main window";
    }
    if (focus == g_display->hRenderWnd) {
        return "the render child";
    }
    return focus ? "another window" : "no window";
}

} // namespace

TEST(HostileMessages, RandomMessagesToBothWindowsLeaveTheProgramRunningUntilEscape) {
    HeadlessConfig config;
    config.keepEveryPresent = false;
    config.maxFrames = kHostileFrames + 100;
    IsolatedRun run = demo_test::RunDemo(config, [] {
        onPresent(Poster(20261222));
        // The way back, as a user takes it: the messages may have minimised the window, and a
        // WM_ACTIVATE to the render child gives it the focus. The taskbar restores the window;
        // switching to another program and back activates it again, and it takes the focus.
        restoreWindow(kHostileFrames);
        setActive(kHostileFrames, false);
        setActive(kHostileFrames, true);
        pressKey(kHostileFrames, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    // The messages still queued at the Escape come first.
    EXPECT_GE(run.record.presentCount, kHostileFrames);
    EXPECT_LE(run.record.presentCount, kHostileFrames + 20);
    ASSERT_EQ(run.record.notes.size(), 2u)
        << "the poster did not report at frame " << kHostileFrames;
    const int posted = std::stoi(run.record.notes[0]);
    const int refused = std::stoi(run.record.notes[1]);
    std::printf("%d frames, posted %d, refused %d\n", run.record.presentCount, posted, refused);
    // Every window takes every message the source draws, and a burst goes out at least every
    // twelfth frame (eight messages, one taken per frame, and the program's own).
    EXPECT_EQ(refused, 0);
    EXPECT_GE(posted, kHostileFrames / 12 * 8);
    EXPECT_TRUE(run.record.messageBoxes.empty());
    EXPECT_EQ(run.record.liveObjects, 0);
    EXPECT_EQ(run.record.devicesCreated, 1);
}

// What the random messages leave out, posted to the render child: none of them ends the program
// there. Closing the child destroys it, and the program goes on without a picture (the device
// has no window to present into) until Escape; Escape reaches the child, whose default handling
// ignores it.
TEST(HostileMessages, TheClosingMessagesLeftOutDoNotEndTheProgramThroughTheRenderChild) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool closesTheChild;
    };
    for (Case c : {Case{"WM_CLOSE", WM_CLOSE, 0, true}, Case{"WM_DESTROY", WM_DESTROY, 0, false},
                   Case{"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, true},
                   Case{"Escape", WM_KEYDOWN, VK_ESCAPE, false}}) {
        SCOPED_TRACE(c.name);
        IsolatedRun run = demo_test::RunDemo({}, [c] {
            onPresent([c](const PresentRecord&, int frame) {
                if (frame == 3) {
                    PostMessageA(g_display->hRenderWnd, c.message, c.wParam, 0);
                }
            });
            // Inactive, the program waits for input once the queue is empty, and the Escape
            // comes then, whether it still presents or not.
            setActive(3, false);
            pressKey(100, VK_ESCAPE);
        });
        ASSERT_TRUE(run.exited) << run.failure;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.record.liveObjects, 0);
        EXPECT_TRUE(run.record.messageBoxes.empty());
        // Frame 3 is the last one presented when the child is gone; otherwise the program draws
        // on until the typed Escape.
        if (c.closesTheChild) {
            EXPECT_EQ(run.record.presentCount, 3);
        } else {
            EXPECT_GT(run.record.presentCount, 3);
        }
    }
}

// Any program can activate the render child, and the default procedure then gives it the keyboard
// focus: Escape typed then reaches the child and does nothing. Switching to another program and
// back activates the main window, which takes the focus again, and Escape ends the program.
TEST(HostileMessages, AnActivatedRenderChildKeepsTheFocusUntilTheUserSwitchesAwayAndBack) {
    IsolatedRun run = demo_test::RunDemo({}, [] {
        onPresent([](const PresentRecord&, int frame) {
            if (frame == 3) {
                PostMessageA(g_display->hRenderWnd, WM_ACTIVATE, WA_ACTIVE, 0);
            }
            if (frame == 5 || frame == 12) {
                note(FocusName());
            }
        });
        pressKey(6, VK_ESCAPE);
        setActive(10, false);
        setActive(10, true);
        pressKey(12, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.record.notes, (std::vector<std::string>{"the render child", "the main window"}));
    EXPECT_EQ(run.record.presentCount, 12) << "the Escape typed at frame 6 or 12 did not end it";
    EXPECT_EQ(run.record.liveObjects, 0);
}
