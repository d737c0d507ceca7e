// Another program posting random messages to the main window and the render child while the
// program runs: nothing crashes or misbehaves (the sanitizer build checks every access), the
// program keeps drawing, and Escape still ends it with 0.
#include <gtest/gtest.h>

#include "app/demo.h"
#include "app/window.h"
#include "display/display.h"
#include "reliability/hostile_messages.h"
#include "reliability/reliability_run.h"

using namespace reliability;
using namespace standin::testing;

TEST(HostileMessages, RandomMessagesToBothWindowsLeaveTheProgramRunningUntilEscape) {
    HeadlessConfig config;
    config.keepEveryPresent = false;
    config.maxFrames = kHostileFrames + 100;
    IsolatedRun run = demo_test::RunDemo(config, [] {
        // Whenever the program has taken every message, a burst for each window. The program
        // takes one message per frame, so the queue never grows without end.
        static hostile::MessageSource source(20261222);
        static int posted = 0;
        static int refused = 0;
        onPresent([](const PresentRecord&, int frame) {
            MSG waiting;
            if (frame < kHostileFrames && !PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
                for (HWND window : {g_window->hWnd, g_display->hRenderWnd}) {
                    for (int i = 0; i < 4; ++i) {
                        hostile::Message m = source.Next();
                        bool taken =
                            PostMessageA(window, m.message, WPARAM(m.wParam), LPARAM(m.lParam));
                        posted += taken;
                        refused += !taken;
                    }
                }
            }
            if (frame == kHostileFrames) {
                note("posted " + std::to_string(posted) + ", refused " + std::to_string(refused));
            }
        });
        pressKey(kHostileFrames, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    // The messages still queued at the Escape come first.
    EXPECT_GE(run.record.presentCount, kHostileFrames);
    EXPECT_LE(run.record.presentCount, kHostileFrames + 20);
    ASSERT_EQ(run.record.notes.size(), 1u);
    std::printf("%d frames, %s\n", run.record.presentCount, run.record.notes[0].c_str());
    EXPECT_NE(run.record.notes[0].find(", refused 0"), std::string::npos) << run.record.notes[0];
    EXPECT_TRUE(run.record.messageBoxes.empty());
    EXPECT_EQ(run.record.liveObjects, 0);
    EXPECT_EQ(run.record.devicesCreated, 1);
}

// What the random messages leave out, posted to the render child: WM_QUIT, Escape and Alt+F4 end
// the program from there too, the others do not. Closing the child destroys it, and the program
// goes on without a picture (the device has no window to present into) until Escape.
TEST(HostileMessages, TheClosingMessagesLeftOutDoNotEndTheProgramThroughTheRenderChild) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool closesTheChild;
    };
    for (Case c : {Case{"WM_CLOSE", WM_CLOSE, 0, true}, Case{"WM_DESTROY", WM_DESTROY, 0, false},
                   Case{"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, true}}) {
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
        // Frame 3 is the last one presented when the child is gone.
        EXPECT_EQ(run.record.presentCount == 3, c.closesTheChild) << run.record.presentCount;
    }
}

// Any program can activate the render child, and the default procedure then gives it the keyboard
// focus; the keys typed meanwhile still reach the main window.
TEST(HostileMessages, KeysStillReachTheProgramWhenTheRenderChildHasTheFocus) {
    IsolatedRun run = demo_test::RunDemo({}, [] {
        onPresent([](const PresentRecord&, int frame) {
            if (frame == 3) {
                PostMessageA(g_display->hRenderWnd, WM_ACTIVATE, WA_ACTIVE, 0);
            }
            if (frame == 5) {
                note(GetFocus() == g_display->hRenderWnd ? "child" : "not the child");
            }
        });
        pressKey(6, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.record.notes, std::vector<std::string>{"child"});
    EXPECT_EQ(run.record.presentCount, 6);

    // So a key message that another program posts to the render child counts as well.
    IsolatedRun posted = demo_test::RunDemo({}, [] {
        onPresent([](const PresentRecord&, int frame) {
            if (frame == 3) {
                PostMessageA(g_display->hRenderWnd, WM_KEYDOWN, VK_ESCAPE, 0);
            }
        });
    });
    ASSERT_TRUE(posted.exited) << posted.failure;
    EXPECT_EQ(posted.exitCode, 0);
    EXPECT_EQ(posted.record.presentCount, 3);
}
