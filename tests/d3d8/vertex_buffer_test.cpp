// Vertex buffers: creation checks, locking, description, and ownership by their device.
#include "device_fixture.h"

namespace {

using d3d8_test::DeviceTest;
using d3d8_test::kVertexFormat;
using d3d8_test::Vertex;

// Checks vertex buffers from creation to their last release, alone and bound to a device's stream.
// A buffer is filled between Lock and Unlock, bound with SetStreamSource and read by
// DrawPrimitive, which refuses one that is locked or belongs to another device. Binding takes a
// reference, so a buffer can outlive the caller's own reference, and it can also outlive the
// device that made it. Pixel checks use the target's centre, which the covering triangle fills
// when a draw succeeds.
TEST_F(DeviceTest, CreateVertexBufferChecksItsArguments) {
    IDirect3DDevice8* device = createDevice();
    IDirect3DVertexBuffer8* buffer = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, kVertexFormat, D3DPOOL_DEFAULT, &buffer),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexBuffer(15, 0, kVertexFormat, D3DPOOL_DEFAULT, &buffer),
              D3DERR_INVALIDCALL); // less than one 16-byte vertex
    // 7 is not one of the D3DPOOL values.
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, kVertexFormat, D3DPOOL(7), &buffer),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, kVertexFormat, D3DPOOL_DEFAULT, nullptr),
              D3DERR_INVALIDCALL);
    // None of the refused calls wrote to the pointer.
    EXPECT_EQ(buffer, nullptr);
    // Without a vertex format any length will do.
    ASSERT_EQ(device->CreateVertexBuffer(5, 0, 0, D3DPOOL_SYSTEMMEM, &buffer), D3D_OK);
    keep(buffer);
}

TEST_F(DeviceTest, LockGivesTheRangeAndUnlockEndsIt) {
    IDirect3DDevice8* device = createDevice();
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED, &buffer),
        D3D_OK);
    keep(buffer);

    BYTE* whole = nullptr;
    BYTE* part = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &whole, 0), D3D_OK); // size 0: to the end
    EXPECT_EQ(buffer->Lock(0, 16, &part, 0), D3DERR_INVALIDCALL);
    // The last of the 96 bytes, which shows that the lock reaches the end. It is read back below
    // through a partial lock, as byte 80 + 15.
    whole[95] = 0x5A;
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);

    ASSERT_EQ(buffer->Lock(80, 16, &part, 0), D3D_OK);
    // The buffer's memory does not move between locks, so an offset is simply added to the same
    // base address.
    EXPECT_EQ(part, whole + 80);
    EXPECT_EQ(part[15], 0x5A);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    // The range must end within the buffer: 81 + 16 = 97 is one byte too far. An offset of 97 is
    // refused even with size 0, as it lies past the end.
    EXPECT_EQ(buffer->Lock(81, 16, &part, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(97, 0, &part, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(0, 16, nullptr, 0), D3DERR_INVALIDCALL);

    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Size, 96u);
    EXPECT_EQ(desc.FVF, kVertexFormat);
    EXPECT_EQ(buffer->GetType(), D3DRTYPE_VERTEXBUFFER);

    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(buffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // Gives back the reference that GetDevice added.
    owner->Release();
}

// A triangle over the whole target in vertex colour green.
const std::vector<Vertex> kCoveringTriangle = {
    {-1, -1, 0.5f, 0xFF00FF00}, {-1, 3, 0.5f, 0xFF00FF00}, {3, -1, 0.5f, 0xFF00FF00}};

TEST_F(DeviceTest, DrawingFromAnotherDevicesBufferFailsAndDrawsNothing) {
    IDirect3DDevice8* first = createDevice();
    IDirect3DDevice8* second = createDevice();
    IDirect3DVertexBuffer8* firstsBuffer = createBuffer(first, kCoveringTriangle);
    ASSERT_EQ(second->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    // Binding another device's buffer succeeds; the check comes in DrawPrimitive.
    ASSERT_EQ(second->SetStreamSource(0, firstsBuffer, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(second->SetVertexShader(kVertexFormat), D3D_OK);
    ASSERT_EQ(second->BeginScene(), D3D_OK);
    EXPECT_EQ(second->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(second->EndScene(), D3D_OK);
    // The index is column 160 of row 100, the centre. It would be green had anything been drawn.
    EXPECT_EQ(readBack(second)[100 * 320 + 160], 0u);

    // The buffer still names the device that made it.
    ASSERT_EQ(second->SetStreamSource(0, nullptr, 0), D3D_OK);
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(firstsBuffer->GetDevice(&owner), D3D_OK);
    owner->Release();
}

TEST_F(DeviceTest, DrawingFromALockedBufferFails) {
    IDirect3DDevice8* device = createDevice();
    IDirect3DVertexBuffer8* buffer = createBuffer(device, kCoveringTriangle);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(kVertexFormat), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The lock is the only obstacle: the same call succeeds after Unlock, with no need to bind the
    // buffer again.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(readBack(device)[100 * 320 + 160], 0x00FF00u);
}

TEST_F(DeviceTest, TheStreamHoldsItsBufferAndAFreedDeviceIsGone) {
    // The baseline already includes the objects of the fixture, so the counts below are for this
    // test's device and buffer alone.
    const int live = standin::d3d8::stats().liveObjects;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS parameters = d3d8_test::windowedParameters(nullptr);
    // The test holds the sole reference to this device, because it must see Release reach 0.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, mainWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &parameters, &device),
              D3D_OK);
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(48, 0, kVertexFormat, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(buffer->Release(), 1u); // the stream's reference
    // The device and the buffer: giving up the caller's reference did not free the buffer while
    // the stream held it.
    EXPECT_EQ(standin::d3d8::stats().liveObjects, live + 2);

    // The pointer is still good because the stream holds the buffer. This reference keeps it alive
    // past the device's end, for the checks that follow.
    buffer->AddRef();
    EXPECT_EQ(device->Release(), 0u); // frees the device, which lets go of the buffer
    EXPECT_EQ(standin::d3d8::stats().liveObjects, live + 1);
    IDirect3DDevice8* owner = reinterpret_cast<IDirect3DDevice8*>(1);
    // With its device gone, the buffer reports an error instead of handing out a pointer to a
    // freed object.
    EXPECT_EQ(buffer->GetDevice(&owner), D3DERR_INVALIDCALL);
    // The device dropped the stream's reference, so this is the last one and frees the buffer.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(standin::d3d8::stats().liveObjects, live);
}

} // namespace
