// Window classes: registration, lookup, its failures and the system's MDIClient class.
#include <gtest/gtest.h>

#include <cstring>

#include "support/message_log.h"
#include "testing.h"

using test_support::loggingProcedure;
using test_support::registerLoggingClass;

namespace {

// Registers window classes and checks the results through lookup, window creation and
// unregistering. A class is identified by its name, without regard to case, together with its
// instance; MDIClient is there without registration. The failure tests also check what a refused
// call leaves behind: no class, an untouched output structure or no window.
class ClassTest : public ::testing::Test {
  protected:
    void SetUp() override { standin::testing::useHeadlessScreen({}); }
    HINSTANCE instance = GetModuleHandleA(nullptr);
};

} // namespace

TEST_F(ClassTest, ANameRegistersOncePerInstanceWhateverItsCase) {
    ATOM atom = registerLoggingClass("Sample");
    EXPECT_NE(atom, 0);
    EXPECT_EQ(registerLoggingClass("Sample"), 0);
    EXPECT_EQ(registerLoggingClass("SAMPLE"), 0);

    WNDCLASSA otherInstance{};
    otherInstance.lpfnWndProc = loggingProcedure;
    // The value only has to differ from the module's handle: the same name under another instance
    // is a separate class.
    otherInstance.hInstance = reinterpret_cast<HINSTANCE>(0x1234000);
    otherInstance.lpszClassName = "sample";
    EXPECT_NE(RegisterClassA(&otherInstance), 0);

    // Removal ignores case too. The second attempt fails because the class is gone, although the
    // other instance's class of that name still exists, and the name can then be registered again.
    EXPECT_TRUE(UnregisterClassA("sAmPlE", instance));
    EXPECT_FALSE(UnregisterClassA("Sample", instance));
    EXPECT_NE(registerLoggingClass("Sample"), 0);
}

TEST_F(ClassTest, GetClassInfoReturnsTheDescriptionAndWritesNothingWhenAbsent) {
    WNDCLASSA description{};
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = loggingProcedure;
    description.hInstance = instance;
    description.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    description.lpszClassName = "Described";
    ASSERT_NE(RegisterClassA(&description), 0);

    WNDCLASSA found;
    // The filler makes a field that the call left unwritten stand out; the null menu name below
    // passes only if it was really stored.
    std::memset(&found, 0xAB, sizeof found);
    ASSERT_TRUE(GetClassInfoA(instance, "DESCRIBED", &found));
    EXPECT_EQ(found.style, description.style);
    EXPECT_EQ(found.lpfnWndProc, loggingProcedure);
    EXPECT_EQ(found.hIcon, description.hIcon);
    EXPECT_EQ(found.hbrBackground, description.hbrBackground);
    EXPECT_EQ(found.lpszMenuName, nullptr);

    WNDCLASSA untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    // Kept for comparing every byte, so that even a partial write by the failed lookup is noticed.
    WNDCLASSA copy = untouched;
    EXPECT_FALSE(GetClassInfoA(instance, "Missing", &untouched));
    EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
}

TEST_F(ClassTest, AnInjectedFaultFailsRegistrationAndLeavesNoClass) {
    standin::testing::HeadlessConfig config;
    // This configuration replaces the one from SetUp, so the fault is in force before the
    // registration. Lookup and window creation then both have to fail, which shows that no
    // half-registered class remains.
    config.faults = {standin::Fault::RegisterClass};
    standin::testing::useHeadlessScreen(config);
    EXPECT_EQ(registerLoggingClass("Faulty"), 0);
    WNDCLASSA found;
    EXPECT_FALSE(GetClassInfoA(instance, "Faulty", &found));
    EXPECT_EQ(CreateWindowExA(0, "Faulty", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance,
                              nullptr),
              nullptr);
}

// Each attempt lacks one requirement: first the procedure, then the name, then the whole
// description. All return 0.
TEST_F(ClassTest, RegistrationNeedsANameAndAProcedure) {
    WNDCLASSA description{};
    description.hInstance = instance;
    description.lpszClassName = "NoProcedure";
    EXPECT_EQ(RegisterClassA(&description), 0);
    description.lpfnWndProc = loggingProcedure;
    description.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassA(&description), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
}

TEST_F(ClassTest, AClassStaysWhileAWindowOfItLives) {
    ASSERT_NE(registerLoggingClass("Busy"), 0);
    HWND window =
        CreateWindowExA(0, "Busy", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);
    // Refused while the window exists. The same call succeeds after DestroyWindow, so the refusal
    // did not damage the class.
    EXPECT_FALSE(UnregisterClassA("Busy", instance));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("Busy", instance));
}

TEST_F(ClassTest, MDIClientAlwaysExistsAndCannotBeUnregistered) {
    WNDCLASSA found{};
    // Nothing has registered the class, yet it is found in any case of letters, both without an
    // instance and with the program's own.
    EXPECT_TRUE(GetClassInfoA(nullptr, "mdiclient", &found));
    EXPECT_TRUE(GetClassInfoA(instance, "MDIClient", &found));
    EXPECT_NE(found.lpfnWndProc, nullptr);
    EXPECT_FALSE(UnregisterClassA("MDIClient", nullptr));
    // Looked up again to show that the refused removal left the class in place.
    EXPECT_TRUE(GetClassInfoA(nullptr, "MDIClient", &found));
}

TEST_F(ClassTest, MDIClientNeedsAParentAndItsCreateStruct) {
    ASSERT_NE(registerLoggingClass("Frame"), 0);
    HWND frame = CreateWindowExA(0, "Frame", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                 nullptr, instance, nullptr);
    ASSERT_NE(frame, nullptr);
    // A null menu and a first child id of 0 are enough; what counts is that the structure is
    // passed at all.
    CLIENTCREATESTRUCT create{nullptr, 0};
    // A parent but no structure fails, and so does a structure without a parent in the next call.
    // Only both together create the window.
    EXPECT_EQ(CreateWindowExA(0, "MDIClient", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "MDIClient", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, nullptr,
                              nullptr, nullptr, &create),
              nullptr);
    HWND client = CreateWindowExA(0, "MDIClient", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame,
                                  nullptr, nullptr, &create);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(GetParent(client), frame);
}
