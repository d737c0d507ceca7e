// The window-manager policy alone: what it tells the window system for each thing the window
// system and the outside tell it.
#include <gtest/gtest.h>

#include <vector>

#include "rect.h"
#include "window_manager.h"

namespace {

using standin::InputEvent;
using standin::InputKind;
using standin::WindowForm;
using standin::WindowState;
using standin::wm::WindowManager;

// A framed 640x400 client centred on 1024x768, with a frame of 4 and a caption of 19.
WindowState Framed(std::uintptr_t id = 1, LONG left = 192, LONG top = 184) {
    WindowState state;
    state.id = id;
    state.visible = true;
    state.form = WindowForm::Framed;
    state.client = {left, top, left + 640, top + 400};
    state.outer = {left - 4, top - 23, left + 644, top + 404};
    return state;
}

WindowState Covering(std::uintptr_t id, int width, int height) {
    WindowState state;
    state.id = id;
    state.visible = true;
    state.form = WindowForm::CoversScreen;
    state.client = state.outer = {0, 0, width, height};
    return state;
}

// Every change the manager has for the window system, as (window, client) pairs.
struct Change {
    std::uintptr_t window;
    RECT client;
    bool operator==(const Change& other) const {
        return window == other.window && standin::sameRect(client, other.client);
    }
};
std::vector<Change> Changes(WindowManager& manager) {
    std::vector<Change> changes;
    InputEvent event;
    while (manager.takeChange(event)) {
        EXPECT_EQ(event.kind, InputKind::Resize);
        changes.push_back({event.window, event.rect});
    }
    return changes;
}

std::ostream& operator<<(std::ostream& out, const Change& change) {
    const RECT& r = change.client;
    return out << "window " << change.window << " to (" << r.left << ", " << r.top << ") - ("
               << r.right << ", " << r.bottom << ")";
}

// A fit that puts client areas' tops on multiples of 8, as a screen of cells might.
RECT OntoEights(const RECT&, const RECT& client) {
    const LONG dy = (8 - client.top % 8) % 8;
    return {client.left, client.top + dy, client.right, client.bottom + dy};
}

TEST(WindowManagerPolicy, AWindowShownFramedIsFittedOnceWhereTheProgramPutIt) {
    WindowManager manager(OntoEights);
    manager.setScreen(1024, 768);
    WindowState hidden = Framed(1, 192, 185);
    hidden.visible = false;
    manager.windowChanged(hidden);
    EXPECT_TRUE(Changes(manager).empty()) << "a hidden window is left alone";
    manager.windowChanged(Framed(1, 192, 185));
    EXPECT_EQ(Changes(manager), (std::vector<Change>{{1, {192, 192, 832, 592}}}));
    // The program moves it later: its own place, not fitted again.
    manager.windowChanged(Framed(1, 100, 101));
    EXPECT_TRUE(Changes(manager).empty());
}

TEST(WindowManagerPolicy, WithoutAFitAWindowStaysWhereItAskedToBe) {
    WindowManager manager;
    manager.setScreen(1024, 768);
    manager.windowChanged(Framed(1, 7, 9));
    EXPECT_TRUE(Changes(manager).empty());
}

TEST(WindowManagerPolicy, AChangeOfTheScreenCentresFramedWindowsAndCoversAgainWithCovering) {
    WindowManager manager;
    manager.setScreen(1024, 768);
    manager.windowChanged(Framed(1));
    manager.windowChanged(Covering(2, 1024, 768));
    WindowState hidden = Framed(3);
    hidden.visible = false;
    manager.windowChanged(hidden);
    ASSERT_TRUE(Changes(manager).empty());

    manager.setScreen(1024, 768);
    EXPECT_TRUE(Changes(manager).empty()) << "the same size is no change";

    manager.setScreen(1280, 800);
    // The window system finds that window 2 no longer covers the larger screen before the
    // changes are taken: it is still the covering window that covers the new screen.
    WindowState uncovered = Covering(2, 1024, 768);
    uncovered.form = WindowForm::Borderless;
    manager.windowChanged(uncovered);
    // Outer 648x427 centred on 1280x800: its corner at (316, 186), the client 4 and 23 inside.
    EXPECT_EQ(Changes(manager),
              (std::vector<Change>{{1, {320, 209, 960, 609}}, {2, {0, 0, 1280, 800}}}));
}

TEST(WindowManagerPolicy, AWindowThatCoveredAChangedScreenIsCentredOnceItsFrameIsBack) {
    WindowManager manager(OntoEights);
    manager.setScreen(1024, 768);
    manager.windowChanged(Framed(1, 192, 184));
    ASSERT_TRUE(Changes(manager).empty());
    manager.windowChanged(Covering(1, 1024, 768));
    manager.setScreen(1280, 800);
    ASSERT_EQ(Changes(manager), (std::vector<Change>{{1, {0, 0, 1280, 800}}}));
    manager.windowChanged(Covering(1, 1280, 800));

    // The program gives it its frame back in steps: the style first, with the covering place,
    // then its old place. The centring is worked out from the last one, when it is taken.
    WindowState styled = Covering(1, 1280, 800);
    styled.form = WindowForm::Framed;
    manager.windowChanged(styled);
    manager.windowChanged(Framed(1, 192, 184));
    EXPECT_EQ(Changes(manager), (std::vector<Change>{{1, {320, 216, 960, 616}}}));
    // Once only.
    manager.windowChanged(Framed(1, 320, 216));
    EXPECT_TRUE(Changes(manager).empty());
}

TEST(WindowManagerPolicy, ACoverThatIsDueWhenTheProgramHasFramedTheWindowIsDropped) {
    WindowManager manager;
    manager.setScreen(1024, 768);
    manager.windowChanged(Covering(1, 1024, 768));
    manager.setScreen(1280, 800);
    manager.windowChanged(Framed(1, 192, 184)); // left full screen before the change was taken
    EXPECT_EQ(Changes(manager), (std::vector<Change>{{1, {320, 209, 960, 609}}}));
}

TEST(WindowManagerPolicy, WhatTheOutsideDecidedIsTheWindowsOverAnythingDue) {
    WindowManager manager;
    manager.setScreen(1024, 768);
    manager.windowChanged(Framed(1));
    manager.windowChanged(Framed(2, 10, 30));
    manager.setScreen(1280, 800);
    const RECT tile{0, 0, 636, 760};
    manager.placedOutside(1, tile);
    manager.placedOutside(9, tile); // no such window
    std::vector<Change> changes = Changes(manager);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (Change{1, tile}));
    EXPECT_EQ(changes[1].window, 2u);
    // A placement the window already has is no change.
    manager.windowChanged(Framed(1, 0, 0));
    manager.placedOutside(1, {0, 0, 640, 400});
    EXPECT_TRUE(Changes(manager).empty());
}

TEST(WindowManagerPolicy, ARemovedWindowHasNothingDue) {
    WindowManager manager;
    manager.setScreen(1024, 768);
    manager.windowChanged(Framed(1));
    manager.setScreen(1280, 800);
    manager.windowRemoved(1);
    EXPECT_TRUE(Changes(manager).empty());
}

} // namespace
