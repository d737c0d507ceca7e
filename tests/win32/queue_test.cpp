// The message queue: posted messages in order, the quit request after them, input last,
// filters, sending, dispatching and waiting.
#include <gtest/gtest.h>

#include "support/message_log.h"
#include "testing.h"

using test_support::logged;
using test_support::messageLog;
using test_support::registerLoggingClass;

namespace {

// The fixture window is a pop-up created without WS_VISIBLE, so tests that script keys call
// ShowWindow first to give it the focus. A fatal failure in SetUp keeps the test body from running
// with a null window.
class QueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::testing::useHeadlessScreen({});
        ASSERT_NE(registerLoggingClass("Queue"), 0);
        window = CreateWindowExA(0, "Queue", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    // Takes every message there is, in order, as (message, wParam) pairs.
    std::vector<std::pair<UINT, WPARAM>> drain() {
        std::vector<std::pair<UINT, WPARAM>> taken;
        MSG message;
        // PeekMessageA returns at once when nothing is left, which ends the loop. It also returns
        // true for WM_QUIT, so the quit request lands in the list, whereas GetMessageA would
        // return 0 for it and wait on an empty queue.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            taken.emplace_back(message.message, message.wParam);
        }
        return taken;
    }
    HWND window = nullptr;
};

using Taken = std::vector<std::pair<UINT, WPARAM>>;

} // namespace

TEST_F(QueueTest, PostedMessagesComeInOrderAndTheQuitRequestAfterThem) {
    PostMessageA(window, WM_USER, 1, 0);
    // Requested second but expected last: the request is held back until the posted messages with
    // wParam 1, 2 and 3 are taken.
    PostQuitMessage(7);
    PostMessageA(nullptr, WM_USER, 2, 0); // a thread message
    PostMessageA(window, WM_USER, 3, 0);
    EXPECT_EQ(drain(), (Taken{{WM_USER, 1}, {WM_USER, 2}, {WM_USER, 3}, {WM_QUIT, 7}}));
    EXPECT_EQ(drain(), Taken{}); // the quit request was taken with PM_REMOVE
}

TEST_F(QueueTest, TheQuitRequestComesBeforeInput) {
    ShowWindow(window, SW_SHOW); // the focus, for the keys
    standin::testing::pressKey(0, 'A');
    PostQuitMessage(0);
    EXPECT_EQ(drain(), (Taken{{WM_QUIT, 0}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}));
}

TEST_F(QueueTest, PeekingWithoutRemovingLeavesTheMessage) {
    PostMessageA(window, WM_USER, 1, 0);
    PostQuitMessage(0);
    MSG message;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(message.message, UINT(WM_USER));
        EXPECT_EQ(message.hwnd, window);
    }
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    // The peek reports the quit request but leaves it pending, so the GetMessageA after it can
    // still return 0. The last check peeks because GetMessageA would wait on an empty queue.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0)); // and the request is gone
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(QueueTest, APostedQuitMessageEndsGetMessageLikeTheRequest) {
    PostMessageA(window, WM_QUIT, 3, 0);
    MSG message;
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.wParam, WPARAM(3));
    // PostQuitMessage names no window, so the handle shows that this WM_QUIT came through the
    // posted queue.
    EXPECT_EQ(message.hwnd, window);
}

TEST_F(QueueTest, FiltersSelectByWindowAndMessageRange) {
    HWND other = CreateWindowExA(0, "Queue", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    HWND child =
        CreateWindowExA(0, "Queue", "", WS_CHILD, 0, 0, 1, 1, window, nullptr, nullptr, nullptr);
    PostMessageA(other, WM_USER, 1, 0);
    PostMessageA(nullptr, WM_USER, 2, 0);
    PostMessageA(child, WM_USER + 5, 3, 0);
    PostQuitMessage(0);
    MSG message;
    // A window filter takes the window and its children, never thread messages or quitting.
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    // The filter passes over 1, which belongs to the other window, and 2, which belongs to none,
    // and takes 3 from the child.
    EXPECT_EQ(message.wParam, WPARAM(3));
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    // A range filter skips what lies outside it.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    // Equal bounds select a single message number, so the quit request is taken ahead of the two
    // posted messages still waiting. Those keep their order for the drain.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(drain(), (Taken{{WM_USER, 1}, {WM_USER, 2}}));
}

TEST_F(QueueTest, SendingCallsTheProcedureAtOnceAndDispatchingCallsItForAQueuedMessage) {
    messageLog().clear();
    EXPECT_EQ(SendMessageA(window, WM_USER, 9, 0), 0);
    ASSERT_EQ(logged(WM_USER).size(), 1u);
    PostMessageA(window, WM_USER, 10, 0);
    // Posting only queues: the count stays at 1 until DispatchMessageA hands the message to the
    // procedure and makes it 2.
    EXPECT_EQ(logged(WM_USER).size(), 1u);
    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    DispatchMessageA(&message);
    ASSERT_EQ(logged(WM_USER).size(), 2u);
    EXPECT_EQ(logged(WM_USER)[1].wParam, WPARAM(10));
    // A thread message has no window to go to.
    MSG threadMessage{nullptr, WM_USER, 0, 0, 0, {}};
    EXPECT_EQ(DispatchMessageA(&threadMessage), 0);
    EXPECT_EQ(logged(WM_USER).size(), 2u);
}

TEST_F(QueueTest, PostedMessagesOutliveTheirWindow) {
    PostMessageA(window, WM_QUIT, 0, 0);
    DestroyWindow(window);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(DispatchMessageA(&message), 0);
}

TEST_F(QueueTest, WaitMessageReturnsAtOnceWhenSomethingIsQueued) {
    PostMessageA(window, WM_USER, 0, 0);
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(drain(), (Taken{{WM_USER, 0}}));
    // The drain emptied the queue, so the pending quit request alone has to end this wait.
    PostQuitMessage(0);
    EXPECT_TRUE(WaitMessage());
}

TEST_F(QueueTest, WaitingReleasesTheNextScriptedInputWhateverItsFrame) {
    ShowWindow(window, SW_SHOW); // the focus, for the keys
    standin::testing::pressKey(50, 'B');
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)); // frame 50 is far away
    // WaitMessage must bring the frame 50 event forward instead of blocking. It lets through the
    // key press only; the key's release is left for the GetMessageA below to wait for.
    EXPECT_TRUE(WaitMessage());
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
    // GetMessage waits the same way, one event at a time.
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, UINT(WM_KEYUP));
}

TEST_F(QueueTest, WaitMessageReturnsForInputThatQueuesNothing) {
    ShowWindow(window, SW_SHOW);
    standin::testing::setActive(3, false);
    messageLog().clear();
    EXPECT_TRUE(WaitMessage());
    // The loss of activation reaches the procedure directly and leaves nothing to take, so a wait
    // that looked only for queued messages would not return.
    ASSERT_EQ(logged(WM_ACTIVATEAPP).size(), 1u);
    EXPECT_EQ(logged(WM_ACTIVATEAPP)[0].wParam, WPARAM(FALSE));
}
