// A change of the display mode, as the window system takes it from the screen, loses every
// device made before it: TestCooperativeLevel asks for a reset, Present presents nothing, and
// drawing succeeds without drawing, until the device is reset; a device made after the change
// works.
#include "device_fixture.h"

#include <vector>

namespace {

using d3d8_test::DeviceTest;
using d3d8_test::Vertex;

// Takes the screen's events, as the program's message loop does.
void takeMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
}

int presentsMade() {
    return standin::testing::record().presentCount;
}

TEST_F(DeviceTest, AChangeOfTheDisplayModeLosesTheDevicesMadeBeforeItUntilReset) {
    IDirect3DDevice8* device = createDevice();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    standin::testing::resizeScreen(0, 1280, 800);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK) << "lost before the change was taken";
    takeMessages();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Drawing succeeds and draws nothing; the picture is not presented.
    IDirect3DVertexBuffer8* buffer = createBuffer(
        device, {{-1, -1, 0.5f, 0xFFFF0000}, {-1, 3, 0.5f, 0xFFFF0000}, {3, -1, 0.5f, 0xFFFF0000}});
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->SetStreamSource(0, buffer, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device->SetVertexShader(d3d8_test::kVertexFormat), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    const int before = presentsMade();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(presentsMade(), before);
    EXPECT_EQ(readBack(device), std::vector<std::uint32_t>(320 * 200, 0x0000FF00));

    // A device made in the new mode works; a reset brings the lost one back.
    IDirect3DDevice8* replacement = createDevice();
    EXPECT_EQ(replacement->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(replacement->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DPRESENT_PARAMETERS parameters = d3d8_test::windowedParameters(nullptr);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(presentsMade(), before + 2);
}

// Every change counts, also one back to an earlier size: a device made between two changes is
// lost by the second.
TEST_F(DeviceTest, EachChangeOfTheDisplayModeLosesTheDevicesOfThePreviousOne) {
    IDirect3DDevice8* first = createDevice();
    standin::testing::resizeScreen(0, 1280, 800);
    takeMessages();
    IDirect3DDevice8* second = createDevice();
    standin::testing::resizeScreen(0, 1024, 768);
    takeMessages();
    IDirect3DDevice8* third = createDevice();
    EXPECT_EQ(first->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(second->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(third->TestCooperativeLevel(), D3D_OK);
}

class ReportedDeviceStateTest : public DeviceTest {
  protected:
    void configure(standin::testing::HeadlessConfig& config) override {
        config.cooperativeLevels = {D3DERR_DEVICELOST, D3D_OK};
    }
};

// What the screen reports (here the headless screen's script) comes before the display mode: a
// device that the display has taken away is lost, not waiting for a reset.
TEST_F(ReportedDeviceStateTest, TheScreensReportComesBeforeTheDisplayMode) {
    IDirect3DDevice8* device = createDevice();
    standin::testing::resizeScreen(0, 1280, 800);
    takeMessages();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

} // namespace
