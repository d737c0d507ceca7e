// MessageBoxA's modal loop: it hands posted messages to their windows while the box is up, keeps
// the keyboard for the box, and ends the box with IDOK when a quit request is pending as it
// opens or arrives while it is up, leaving the request pending for the caller's loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forwarding_screen.h"
#include "testing.h"

namespace control = standin::testing;

namespace {

// A window whose procedure turns WM_USER with a non-zero wParam into a quit request with that
// exit code, and notes every WM_USER and key-down it gets.
LRESULT CALLBACK NotingProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        control::note("WM_USER");
        if (wParam != 0) {
            PostQuitMessage(int(wParam));
        }
        return 0;
    }
    if (message == WM_KEYDOWN) {
        control::note("key");
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

HWND NotingWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = NotingProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Noting";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "Noting", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                           nullptr, nullptr, windowClass.hInstance, nullptr);
}

struct BoxCase {
    const char* name;
    int quitPending;                // an exit code already requested when the box opens (0: none)
    WPARAM quitFromMessage;         // the exit code the posted WM_USER asks for (0: none)
    bool answered;                  // the user's answer ended the box, not the quit
    std::vector<std::string> notes; // in the box, then "box", then the caller's loop after it
};

} // namespace

TEST(MessageBoxLoop, AQuitPendingOrArrivingEndsTheBoxAndStaysForTheCallersLoop) {
    const BoxCase cases[] = {
        // The loop dispatches the posted message, swallows the key, and waits for the user;
        // nothing is left for the caller.
        {"the user answers", 0, 0, true, {"WM_USER", "box", "no quit"}},
        // The box closes as it opens: the posted message and the key wait for the caller, and
        // the quit comes after the posted message, as it always does.
        {"a quit pending as it opens", 4, 0, false, {"box", "WM_USER", "quit 4", "key"}},
        // The message the loop dispatches asks to quit: the box ends there, before the key.
        {"a quit arriving while it is up", 0, 6, false, {"WM_USER", "box", "quit 6", "key"}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        control::IsolatedRun run = control::runIsolated([&c] {
            control::HeadlessConfig config;
            config.userAnswersBoxes = false;
            control::useHeadlessScreen(config);
            HWND window = NotingWindow();
            PostMessageA(window, WM_USER, c.quitFromMessage, 0);
            if (c.quitPending) {
                PostQuitMessage(c.quitPending);
            }
            control::keyDown(0, 'A');
            // The answer is there once the loop waits for input, after the queue is empty.
            control::answerMessageBox(1);
            const int result = MessageBoxA(nullptr, "text", "caption", MB_OK);
            control::note(result == IDOK ? "box" : "result " + std::to_string(result));
            MSG message;
            bool quit = false;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    control::note("quit " + std::to_string(message.wParam));
                    quit = true;
                    continue;
                }
                DispatchMessageA(&message);
            }
            if (!quit) {
                control::note("no quit");
            }
            return 0;
        });
        ASSERT_TRUE(run.exited) << run.failure;
        EXPECT_EQ(run.record.notes, c.notes);
        ASSERT_EQ(run.record.messageBoxes.size(), 1u);
        EXPECT_EQ(run.record.messageBoxes[0].answered, c.answered);
    }
}

// A screen whose boxes wait for the user by themselves gets the box through messageBox, and only
// when no quit is pending.
TEST(MessageBoxLoop, AScreenWithoutBoxesOfItsOwnLoopShowsOnlyTheBoxesThatWait) {
    class WaitingBoxes : public control::ForwardingScreen {
      public:
        using ForwardingScreen::ForwardingScreen;
        bool openMessageBox(const std::string&, const std::string&, unsigned) override {
            return false;
        }
        void messageBox(const std::string&, const std::string& text, unsigned) override {
            shown.push_back(text);
        }
        std::vector<std::string> shown;
    };
    standin::Screen& headless = control::useHeadlessScreen({});
    WaitingBoxes screen(headless);
    standin::setScreen(&screen);
    EXPECT_EQ(MessageBoxA(nullptr, "waits", "caption", MB_OK), IDOK);
    PostQuitMessage(0);
    EXPECT_EQ(MessageBoxA(nullptr, "closes at once", "caption", MB_OK), IDOK);
    standin::setScreen(&headless);
    EXPECT_EQ(screen.shown, std::vector<std::string>{"waits"});
}
