// Present: the picture and where it goes, a child window's client area on the screen cut to its
// parents, and the top-level window it shows in.
#include "device_fixture.h"

#include "support/rect_compare.h"

namespace {

using d3d8_test::DeviceTest;

// Presents from devices on child windows and checks the record the headless screen keeps of each
// picture: its window, its destination and its pixels. The fixture's main window is the parent at
// the top, so the expected rectangles are the child's position added to that window's client
// origin, then cut to each parent. Tests call Present first and lastPresent() after it.
class PresentTest : public DeviceTest {
  protected:
    // Refreshes the stored record and returns a reference into it. The next call replaces the
    // record, so a reference from an earlier call must not be used after it. At least one present
    // must have been recorded, because back() needs a non-empty list.
    const standin::testing::PresentRecord& lastPresent() {
        record_ = standin::testing::record();
        EXPECT_FALSE(record_.presents.empty());
        return record_.presents.back();
    }

    // The record names windows by number, so a handle is turned into one to compare them.
    static std::uintptr_t id(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

  private:
    standin::testing::Record record_;
};

TEST_F(PresentTest, HandsTheBackBufferAndTheChildsClientAreaOnTheScreen) {
    // The main window's client area is (100, 50)-(500, 350); the child sits at (20, 30) in it.
    const HWND child = createWindow(WS_CHILD | WS_VISIBLE, 20, 30, 200, 100, mainWindow);
    IDirect3DDevice8* device = createDevice(child);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const standin::testing::PresentRecord& present = lastPresent();
    EXPECT_EQ(present.window, id(mainWindow));
    // The left is 100 + 20 and the top 50 + 30; the child's 200 by 100 gives the right and bottom.
    EXPECT_EQ(present.destination, (RECT{120, 80, 320, 180}));
    // The picture keeps the back buffer's size although the destination is smaller. These are
    // assertions because front() and back() below need pixels.
    ASSERT_EQ(present.width, 320);
    ASSERT_EQ(present.height, 200);
    ASSERT_EQ(present.pixels.size(), 320u * 200u);
    EXPECT_EQ(present.pixels.front(), 0x336699u);
    EXPECT_EQ(present.pixels.back(), 0x336699u);
}

TEST_F(PresentTest, ClipsToEveryParentsClientArea) {
    // A child reaching past the main window's right and bottom, and a grandchild reaching past
    // its parent's left.
    const HWND child = createWindow(WS_CHILD | WS_VISIBLE, 300, 250, 200, 150, mainWindow);
    const HWND grandchild = createWindow(WS_CHILD | WS_VISIBLE, -20, 10, 100, 30, child);
    IDirect3DDevice8* childDevice = createDevice(child);
    ASSERT_EQ(childDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Uncut, the child would reach (600, 450); the main window's client area ends at (500, 350).
    EXPECT_EQ(lastPresent().destination, (RECT{400, 300, 500, 350}));

    IDirect3DDevice8* grandchildDevice = createDevice(grandchild);
    ASSERT_EQ(grandchildDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(lastPresent().window, id(mainWindow));
    // The grandchild starts at 400 - 20 = 380, which its parent cuts to 400. Its right edge stays
    // at 380 + 100 = 480.
    EXPECT_EQ(lastPresent().destination, (RECT{400, 310, 480, 340}));
}

TEST_F(PresentTest, AnEmptyClientAreaStillPresents) {
    const HWND child = createWindow(WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, mainWindow);
    IDirect3DDevice8* device = createDevice(child);
    // The count shows that a present was recorded even though it covers no pixels.
    const std::size_t before = standin::testing::record().presents.size();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const standin::testing::PresentRecord& present = lastPresent();
    EXPECT_EQ(standin::testing::record().presents.size(), before + 1);
    EXPECT_EQ(present.destination.right - present.destination.left, 0);
    EXPECT_EQ(present.destination.bottom - present.destination.top, 0);
}

TEST_F(PresentTest, FailsOnceTheDeviceWindowIsGoneOrWithRectangles) {
    const HWND child = createWindow(WS_CHILD | WS_VISIBLE, 0, 0, 64, 40, mainWindow);
    IDirect3DDevice8* device = createDevice(child);
    const RECT part{0, 0, 10, 10};
    // The rectangles are tried while the window still exists, so they alone cause the refusal.
    EXPECT_EQ(device->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, &part, nullptr, nullptr), D3DERR_INVALIDCALL);
    ASSERT_TRUE(DestroyWindow(child));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

} // namespace
