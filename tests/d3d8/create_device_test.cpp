// CreateDevice: the parameter checks of a windowed device, the device types and their faults,
// and what is written back into the parameter block.
#include "device_fixture.h"

#include <functional>
#include <ostream>
#include <string>

namespace {

using d3d8_test::DeviceTest;
using d3d8_test::windowedParameters;

// What a case may change: the parameter block, the behaviour flags and the focus window.
struct Arguments {
    // These are references, so a case changes the test's own variables, which are then passed to
    // CreateDevice.
    D3DPRESENT_PARAMETERS& parameters;
    DWORD& flags;
    HWND& focus;
};

// The name becomes the suffix of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores. The change is applied to arguments that start out the same for
// every case.
struct RejectedCase {
    std::string name;
    std::function<void(Arguments&)> change;
};

// Gives a handle that is not null but no longer names a window. The "DeviceTest" class is
// registered in the fixture's SetUp, so this may be called only while a test runs; the cases keep
// to that by calling it inside their lambdas.
HWND destroyedWindow() {
    const HWND window = CreateWindowExA(0, "DeviceTest", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
    DestroyWindow(window);
    return window;
}

// GoogleTest finds this overload by argument type and prints the case's name in place of the raw
// bytes of the object.
void PrintTo(const RejectedCase& c, std::ostream* os) {
    *os << c.name;
}

class RejectedParameters : public DeviceTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedParameters, FailWithInvalidCall) {
    // The device window is a child and the focus window is its parent, so a case can spoil one and
    // leave the other valid.
    const HWND child = createWindow(WS_CHILD | WS_VISIBLE, 0, 0, 320, 200, mainWindow);
    D3DPRESENT_PARAMETERS parameters = windowedParameters(child);
    DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    HWND focus = mainWindow;
    Arguments arguments{parameters, flags, focus};
    GetParam().change(arguments);
    // A made-up non-null value: the null check at the end passes only if CreateDevice clears the
    // pointer when it fails.
    IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
    EXPECT_EQ(
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, focus, flags, &parameters, &device),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RejectedParameters,
    ::testing::Values(
        RejectedCase{"NoVertexProcessingFlag", [](Arguments& a) { a.flags = 0; }},
        RejectedCase{"TwoVertexProcessingFlags",
                     [](Arguments& a) { a.flags |= D3DCREATE_HARDWARE_VERTEXPROCESSING; }},
        RejectedCase{"PureDeviceWithoutHardwareProcessing",
                     [](Arguments& a) { a.flags |= D3DCREATE_PUREDEVICE; }},
        RejectedCase{"FullScreen", [](Arguments& a) { a.parameters.Windowed = FALSE; }},
        RejectedCase{"RefreshRateWhenWindowed",
                     [](Arguments& a) { a.parameters.FullScreen_RefreshRateInHz = 60; }},
        RejectedCase{"OtherBackBufferFormat",
                     [](Arguments& a) { a.parameters.BackBufferFormat = D3DFMT_R5G6B5; }},
        RejectedCase{"FourBackBuffers", [](Arguments& a) { a.parameters.BackBufferCount = 4; }},
        RejectedCase{"CopyWithTwoBackBuffers",
                     [](Arguments& a) {
                         // The copy swap effect goes with a single back buffer, so the count of 2
                         // is what makes this pair invalid.
                         a.parameters.SwapEffect = D3DSWAPEFFECT_COPY;
                         a.parameters.BackBufferCount = 2;
                     }},
        RejectedCase{"Multisampling",
                     [](Arguments& a) { a.parameters.MultiSampleType = D3DMULTISAMPLE_TYPE(2); }},
        RejectedCase{"NoSwapEffect",
                     [](Arguments& a) { a.parameters.SwapEffect = D3DSWAPEFFECT(0); }},
        RejectedCase{"NotADepthFormat",
                     [](Arguments& a) { a.parameters.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }},
        RejectedCase{"DestroyedDeviceWindow",
                     [](Arguments& a) { a.parameters.hDeviceWindow = destroyedWindow(); }},
        RejectedCase{"DestroyedFocusWindow", [](Arguments& a) { a.focus = destroyedWindow(); }},
        RejectedCase{"NoWindowAtAll",
                     [](Arguments& a) {
                         // Without a device window the focus window is used in its place, so both
                         // have to be null before no window is left.
                         a.parameters.hDeviceWindow = nullptr;
                         a.focus = nullptr;
                     }},
        RejectedCase{"NoSizeFromAnEmptyClientArea",
                     [](Arguments& a) {
                         // The client area shrinks to 0 by 0. A back buffer width of 0 asks for
                         // the window's width, which is then 0 as well.
                         SetWindowPos(a.parameters.hDeviceWindow, nullptr, 0, 0, 0, 0,
                                      SWP_NOZORDER);
                         // The height stays at 200, so one side without a size is enough for the
                         // refusal.
                         a.parameters.BackBufferWidth = 0;
                     }}),
    [](const ::testing::TestParamInfo<RejectedCase>& info) { return info.param.name; });

// Each call spoils one argument and keeps the others usable: the adapter index, the device type,
// the parameter block, then the address for the result.
TEST_F(DeviceTest, ArgumentsOutsideTheParameterBlock) {
    D3DPRESENT_PARAMETERS parameters = windowedParameters(nullptr);
    IDirect3DDevice8* device = nullptr;
    const DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, mainWindow, flags, &parameters, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_SW, mainWindow, flags, &parameters, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, mainWindow, flags, nullptr, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, mainWindow, flags, &parameters, nullptr),
              D3DERR_INVALIDCALL);
}

// Zero for the count means one back buffer, and zero for a side means that side of the device
// window's client area. The child has no border, so its client area is the full 123 by 45.
TEST_F(DeviceTest, WritesBackTheSettledCountAndSize) {
    const HWND child = createWindow(WS_CHILD | WS_VISIBLE, 10, 10, 123, 45, mainWindow);
    D3DPRESENT_PARAMETERS parameters = windowedParameters(child);
    parameters.BackBufferCount = 0;
    parameters.BackBufferWidth = 0;
    parameters.BackBufferHeight = 0;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice8* device = createDevice(parameters);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(parameters.BackBufferWidth, 123u);
    EXPECT_EQ(parameters.BackBufferHeight, 45u);

    // The surface is asked too, since the block could report a size that the back buffer does not
    // have. The unknown format has become the display's format here.
    const D3DSURFACE_DESC desc = backBufferDesc(device);
    EXPECT_EQ(desc.Width, 123u);
    EXPECT_EQ(desc.Height, 45u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
}

// The first member of the pair makes HAL devices fail, the second makes REF devices fail.
class DeviceTypeFaults : public DeviceTest,
                         public ::testing::WithParamInterface<std::pair<bool, bool>> {
  protected:
    // SetUp calls this before it installs the screen, so the faults are in place before the
    // Direct3D object is created.
    void configure(standin::testing::HeadlessConfig& config) override {
        config.faults.set(standin::Fault::CreateHalDevice, GetParam().first)
            .set(standin::Fault::CreateRefDevice, GetParam().second);
    }
};

TEST_P(DeviceTypeFaults, MakeOnlyThatTypeUnavailable) {
    const auto [halFails, refFails] = GetParam();
    // Earlier tests in the process may have created devices, so only the difference from this
    // count is checked.
    const int created = standin::d3d8::stats().devicesCreated;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        const bool fails = type == D3DDEVTYPE_HAL ? halFails : refFails;
        // A new block for each type, because CreateDevice may write into the one it is given.
        D3DPRESENT_PARAMETERS parameters = windowedParameters(nullptr);
        IDirect3DDevice8* device = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, type, mainWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &parameters, &device),
                  fails ? D3DERR_NOTAVAILABLE : D3D_OK)
            << "type " << type;
        EXPECT_EQ(device == nullptr, fails);
        // A null from a failed creation is ignored. When both types work, the HAL device is still
        // alive while the REF device is created.
        keep(device);
    }
    // Each negated flag adds 1 for a type that works: with {true, false} only the REF device is
    // counted.
    EXPECT_EQ(standin::d3d8::stats().devicesCreated, created + !halFails + !refFails);
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceTypeFaults,
                         ::testing::Values(std::pair{false, false}, std::pair{true, false},
                                           std::pair{false, true}, std::pair{true, true}));

TEST_F(DeviceTest, HoldsItsDirect3DObject) {
    IDirect3DDevice8* device = createDevice();
    ASSERT_NE(device, nullptr);
    IDirect3D8* original = d3d;
    // The fixture's reference goes first, so the object lives on through the device alone.
    EXPECT_EQ(d3d->Release(), 1u); // the device's reference is left
    // Keeps TearDown from releasing the same reference a second time.
    d3d = nullptr;
    IDirect3D8* fromDevice = nullptr;
    ASSERT_EQ(device->GetDirect3D(&fromDevice), D3D_OK);
    EXPECT_EQ(fromDevice, original);
    // GetDirect3D added a reference, making two; giving it back leaves the device's own, which
    // goes when TearDown releases the device.
    EXPECT_EQ(fromDevice->Release(), 1u);
}

} // namespace
