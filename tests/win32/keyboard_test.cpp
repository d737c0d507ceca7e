// Keys: the messages and lParam bits that key events become, the key state, character
// messages, accelerators and the default procedure's Alt+F4.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/message_log.h"
#include "testing.h"
#include "win32/resources.h"

using test_support::logged;
using test_support::messageLog;
using test_support::registerLoggingClass;
namespace control = standin::testing;

namespace {

// Gives each test a visible window that has the focus. Scripted keys go to the focus window, so
// without it the hwnd checks in the tests would have nothing to match.
class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        control::useHeadlessScreen({});
        ASSERT_NE(registerLoggingClass("Keys"), 0);
        window = CreateWindowExA(0, "Keys", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_EQ(GetFocus(), window);
    }
    // Takes the next queued message, as the program's pump does.
    MSG take() {
        // Zeroed so that an empty queue yields message 0, which fails the later comparisons
        // instead of comparing leftover memory.
        MSG message{};
        EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
        return message;
    }
    HWND window = nullptr;
};

// The lParam bits of a key message: Alt held, key already down before, and key being released. The
// 1 added to them in the tests is the repeat count in the low word.
constexpr DWORD alt = 1u << 29, previous = 1u << 30, up = 1u << 31;

} // namespace

TEST_F(KeyboardTest, KeyEventsBecomeKeyOrSystemKeyMessagesWithWindowsBits) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the scripts capture nothing.
        void (*script)();
        std::vector<std::pair<UINT, DWORD>> messages; // message and lParam, wParam aside
    } cases[] = {
        {"a plain key",
         [] { control::pressKey(0, 'A'); },
         {{WM_KEYDOWN, 1}, {WM_KEYUP, 1 | previous | up}}},
        {"a held key repeats",
         [] {
             control::keyDown(0, 'A');
             // No release comes in between, so this second press carries the previous bit. It
             // stays a message of its own with a count of 1; the two are not merged into one with
             // count 2.
             control::keyDown(0, 'A');
             control::keyUp(0, 'A');
         },
         {{WM_KEYDOWN, 1}, {WM_KEYDOWN, 1 | previous}, {WM_KEYUP, 1 | previous | up}}},
        {"Alt itself and a key with Alt",
         [] {
             // The last argument marks the event itself as made with Alt held. Alt's release below
             // leaves it out, so its message is still a system key but has no Alt bit.
             control::keyDown(0, VK_MENU, true);
             control::pressKey(0, 'X', true);
             control::keyUp(0, VK_MENU);
         },
         {{WM_SYSKEYDOWN, 1 | alt},
          {WM_SYSKEYDOWN, 1 | alt},
          {WM_SYSKEYUP, 1 | alt | previous | up},
          {WM_SYSKEYUP, 1 | previous | up}}},
        {"F10 without Alt",
         [] { control::pressKey(0, VK_F10); },
         {{WM_SYSKEYDOWN, 1}, {WM_SYSKEYUP, 1 | previous | up}}},
        {"Alt held by the key state alone",
         [] {
             // Neither event is marked with Alt here. Y becomes a system key only because Alt's
             // own press has made the key state show it down.
             control::keyDown(0, VK_MENU);
             control::keyDown(0, 'Y');
         },
         {{WM_SYSKEYDOWN, 1 | alt}, {WM_SYSKEYDOWN, 1 | alt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control::pressKey(0, VK_MENU); // Alt up again after the case before, to start clean
        MSG message;
        // The loop has to remove the messages: the key state follows those taken, so a release
        // left in the queue would keep Alt down for the next case.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        c.script();
        for (const auto& [expectedMessage, expectedBits] : c.messages) {
            MSG m = take();
            EXPECT_EQ(m.hwnd, window);
            EXPECT_EQ(m.message, expectedMessage);
            EXPECT_EQ(DWORD(m.lParam), expectedBits);
        }
        // Nothing may be left over, so a script that produces one message too many fails as well.
        EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    }
}

TEST_F(KeyboardTest, LeftAndRightModifiersArriveAsTheSharedKey) {
    // The window sees VK_SHIFT and not the left key. A negative key state means down, and
    // VK_RSHIFT reports down too, so the two sides are not told apart.
    control::keyDown(0, VK_LSHIFT);
    MSG m = take();
    EXPECT_EQ(m.wParam, WPARAM(VK_SHIFT));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
}

TEST_F(KeyboardTest, TheKeyStateFollowsTheMessagesTakenNotThoseStillQueued) {
    control::keyDown(0, VK_CONTROL);
    control::keyUp(0, VK_CONTROL);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)); // queued, not yet taken
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // Takes the press, and the state turns to down although the release is already queued behind
    // it. Only the second take turns it back.
    take();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    take();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // Each press toggles the low bit.
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 1, 1);
}

TEST_F(KeyboardTest, TranslateMessagePostsCharactersForCharacterKeys) {
    // The characters are those of a US layout, for instance Shift+7 giving '&'. Keys without a
    // character, such as F1 and Shift, are listed with 0.
    struct Case {
        int key;
        bool shift;
        WPARAM character; // 0: none
    } cases[] = {
        {'A', false, 'a'},      {'A', true, 'A'},       {'7', true, '&'},
        {VK_RETURN, false, 13}, {VK_ESCAPE, false, 27}, {VK_OEM_MINUS, true, '_'},
        {VK_F1, false, 0},      {VK_SHIFT, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.shift) {
            control::keyDown(0, VK_SHIFT);
            // Shift must be taken before the key is pressed and translated, as the state does not
            // show it while its message is still queued.
            take();
        }
        control::keyDown(0, c.key);
        MSG down = take();
        // True means that it was a key message, not that a character was posted: F1 returns true
        // as well and posts nothing.
        EXPECT_TRUE(TranslateMessage(&down));
        MSG character{};
        // The filter lets only WM_CHAR through, so other queued messages cannot be mistaken for
        // the character.
        bool posted = PeekMessageA(&character, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE);
        EXPECT_EQ(posted, c.character != 0);
        if (posted) {
            EXPECT_EQ(character.wParam, c.character);
            EXPECT_EQ(character.hwnd, window);
        }
        control::keyUp(0, c.key);
        // Sent for cases without Shift too, where it changes nothing that matters. The loop below
        // takes both releases so the next case starts with the keys up.
        control::keyUp(0, VK_SHIFT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST_F(KeyboardTest, AltKeysTranslateIntoSystemCharacters) {
    control::keyDown(0, VK_MENU, true);
    control::keyDown(0, VK_RETURN, true);
    // Removes Alt's own press, so that the next message taken is Enter with Alt held.
    take();
    MSG down = take();
    TranslateMessage(&down);
    MSG character{};
    ASSERT_TRUE(PeekMessageA(&character, nullptr, 0, 0, PM_REMOVE)); // before the queued input
    EXPECT_EQ(character.message, UINT(WM_SYSCHAR));
    EXPECT_EQ(character.wParam, WPARAM(13));
    // Not a key message, so there is nothing to translate and the result is false.
    MSG notKey{window, WM_USER, 0, 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&notKey));
}

namespace {

// An accelerator table of two entries, as the resource compiler writes it: Alt+Enter gives 101,
// Ctrl+Shift+F1 gives 202.
const unsigned char twoEntries[] = {0x13, 0x00, 0x0D, 0x00, 0x65, 0x00, 0x00, 0x00,
                                    0x8D, 0x00, 0x70, 0x00, 0xCA, 0x00, 0x00, 0x00};
// Registered while the program's static objects are built, before any test object exists, so the
// table can already be found when a fixture loads it by number 300.
const standin::win32::ResourceRegistration registration(9, 300, 0x0409, twoEntries,
                                                        sizeof twoEntries);

} // namespace

// Adds a loaded table and a message pump to the keyboard fixture. The table is loaded as a member
// initializer, that is, before SetUp runs, so it cannot depend on the screen being configured.
class AcceleratorTest : public KeyboardTest {
  protected:
    // The program's pump step: the accelerator sees the key while it is still queued.
    void pump() {
        MSG message;
        // Peeks without removing, offers the message to the table, then removes it. GetMessageA
        // cannot block here because the peek has just found a message, and it is this removal that
        // updates the key state for the next key.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            TranslateAcceleratorA(window, accel, &message);
            GetMessageA(&message, nullptr, 0, 0);
        }
    }
    // Reads the log, since the command is sent straight to the window procedure and does not pass
    // through the queue. The high word of wParam is 1 for a command that came from an accelerator,
    // hence MAKEWPARAM(101, 1).
    std::vector<WPARAM> commands() {
        std::vector<WPARAM> found;
        for (const auto& m : logged(WM_COMMAND)) {
            found.push_back(m.wParam);
        }
        return found;
    }
    HACCEL accel = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300));
};

TEST_F(AcceleratorTest, AltEnterMatchesAndEnterAloneOrWithMoreModifiersDoesNot) {
    ASSERT_NE(accel, nullptr);
    struct Case {
        const char* what;
        void (*script)();
        std::vector<WPARAM> commands;
    } cases[] = {
        {"Alt+Enter", [] { control::pressAltEnter(0); }, {MAKEWPARAM(101, 1)}},
        {"Enter alone", [] { control::pressKey(0, VK_RETURN); }, {}},
        {"Ctrl+Alt+Enter",
         [] {
             // Modifiers must match exactly: an extra Ctrl or Shift makes Alt+Enter a different
             // key, so no command is expected.
             control::keyDown(0, VK_CONTROL);
             control::pressAltEnter(0);
             control::keyUp(0, VK_CONTROL);
         },
         {}},
        {"Alt+Shift+Enter",
         [] {
             control::keyDown(0, VK_SHIFT);
             control::pressAltEnter(0);
             control::keyUp(0, VK_SHIFT);
         },
         {}},
        {"Ctrl+Shift+F1",
         [] {
             control::keyDown(0, VK_CONTROL);
             control::keyDown(0, VK_SHIFT);
             control::pressKey(0, VK_F1);
             control::keyUp(0, VK_SHIFT);
             control::keyUp(0, VK_CONTROL);
         },
         {MAKEWPARAM(202, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the commands of the case before would be counted again.
        messageLog().clear();
        c.script();
        pump();
        EXPECT_EQ(commands(), c.commands);
    }
}

TEST_F(AcceleratorTest, TheCommandIsSentBeforeTheKeyIsTaken) {
    control::pressAltEnter(0);
    MSG message;
    // Taking it makes the key state show Alt down, which the match on Enter needs.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)); // Alt
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    messageLog().clear();
    // Enter is still in the queue at this point, and the command is already in the log when the
    // call returns.
    EXPECT_EQ(TranslateAcceleratorA(window, accel, &message), 1);
    ASSERT_EQ(commands().size(), 1u);
    // Only key-down messages, a live window and a table translate.
    EXPECT_EQ(TranslateAcceleratorA(nullptr, accel, &message), 0);
    EXPECT_EQ(TranslateAcceleratorA(window, nullptr, &message), 0);
    // The same key, table and window as in the successful call; only the message differs, so the
    // refusal is due to its being a release.
    message.message = WM_SYSKEYUP;
    EXPECT_EQ(TranslateAcceleratorA(window, accel, &message), 0);
    EXPECT_EQ(commands().size(), 1u);
}

TEST_F(AcceleratorTest, TablesAreFoundByNumberInAnyLanguage) {
    EXPECT_NE(accel, nullptr);
    EXPECT_EQ(LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(301)), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(GetModuleHandleA(nullptr), "Named"), nullptr);
    // The handle works once: destroying it again fails, and pumping Alt+Enter with the dead handle
    // sends no command.
    EXPECT_TRUE(DestroyAcceleratorTable(accel));
    EXPECT_FALSE(DestroyAcceleratorTable(accel));
    control::pressAltEnter(0);
    pump();
    EXPECT_TRUE(commands().empty());
}

TEST_F(KeyboardTest, AltF4ClosesTheWindowThroughTheDefaultProcedure) {
    control::keyDown(0, VK_MENU, true);
    control::pressKey(0, VK_F4, true);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The F4 press reaches the default procedure, which sends WM_CLOSE and then destroys the
        // window. The loop goes on over the releases that follow, and the single WM_CLOSE in the
        // log shows that they do not close it again.
        DispatchMessageA(&message);
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(logged(WM_CLOSE).size(), 1u);
}
