// Direct3DCreate8 and the adapter: when Direct3D is there, and the display mode it reports.
#include "device_fixture.h"

namespace {

using standin::testing::HeadlessConfig;

// Creates the Direct3D object on a headless screen and checks when that works, when it is refused
// and which display mode it reports. Each test hands a HeadlessConfig to useHeadlessScreen before
// calling Direct3DCreate8, because the screen's size and the injected faults come from that
// config.
TEST(Direct3DCreate, NeedsTheSdkVersionAndNoInjectedFault) {
    HeadlessConfig config;
    standin::testing::useHeadlessScreen(config);
    // Taken as a baseline, so the checks hold whatever the count was before this test.
    const int created = standin::d3d8::stats().direct3dCreated;
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION - 1), nullptr);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 100), nullptr);
    EXPECT_EQ(standin::d3d8::stats().direct3dCreated, created);

    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(standin::d3d8::stats().direct3dCreated, created + 1);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);

    // The version is the correct one again, so the fault is what makes this call give null.
    config.faults = {standin::Fault::Direct3DCreate};
    standin::testing::useHeadlessScreen(config);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
}

TEST(AdapterDisplayMode, IsTheScreensSizeAt60HertzInX8R8G8B8) {
    HeadlessConfig config;
    config.screenWidth = 1280;
    config.screenHeight = 1024;
    standin::testing::useHeadlessScreen(config);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.Height, 1024u);
    EXPECT_EQ(mode.RefreshRate, 60u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

    // The adapter count is 1, so index 1 is the first one out of range.
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, nullptr), D3DERR_INVALIDCALL);
    d3d->Release();
}

TEST(AdapterDisplayMode, InjectedFaultMakesItUnavailable) {
    HeadlessConfig config;
    config.faults = {standin::Fault::AdapterDisplayMode};
    standin::testing::useHeadlessScreen(config);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE mode{};
    // The fault hits the query alone: the object itself was still created above.
    EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3DERR_NOTAVAILABLE);
    d3d->Release();
}

} // namespace
