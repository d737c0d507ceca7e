// Reference counting: objects start with one reference, the device lets go of what it holds,
// and releasing everything leaves no object alive.
#include "device_fixture.h"

namespace {

using d3d8_test::kVertexFormat;

// Makes one object of each kind, releases them in an awkward order and follows the live-object
// count back to where it began. The count is the proof that the device frees what it holds, so it
// is read before the first creation and again after each stage.
TEST(Lifetime, ReleasingEverythingLeavesNoObjectAlive) {
    standin::testing::useHeadlessScreen({});
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = d3d8_test::plainProcedure;
    windowClass.lpszClassName = "Lifetime";
    WNDCLASSA existing{};
    // A window class stays registered for the whole process, so registering it again when the test
    // is repeated would fail.
    if (!GetClassInfoA(nullptr, "Lifetime", &existing)) {
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    const HWND window = CreateWindowExA(0, "Lifetime", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                        nullptr, nullptr, nullptr, nullptr);
    const int live = standin::d3d8::stats().liveObjects;

    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = d3d8_test::windowedParameters(window);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &parameters, &device),
              D3D_OK);
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(48, 0, kVertexFormat, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 16), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &image), D3D_OK);
    // The five are the Direct3D object, the device, the vertex buffer, the back buffer and the
    // image surface.
    EXPECT_EQ(standin::d3d8::stats().liveObjects, live + 5);

    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);
    // Released in an order that leaves the device holding things: it frees them itself.
    EXPECT_EQ(d3d->Release(), 1u);
    // The reference left is the one taken by SetStreamSource.
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(backBuffer->Release(), 1u);
    EXPECT_EQ(image->Release(), 0u);
    // Only the image is gone, since the device holds no reference to it.
    EXPECT_EQ(standin::d3d8::stats().liveObjects, live + 4);
    // The device's last reference takes the other three objects with it, so the count falls by
    // four.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(standin::d3d8::stats().liveObjects, live);
}

} // namespace
