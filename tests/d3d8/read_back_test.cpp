// Reading pictures back: the back buffer as a surface that cannot be locked, image surfaces
// that can, and CopyRects between them.
#include "device_fixture.h"

namespace {

using d3d8_test::DeviceTest;

// Follows pixels from the back buffer to memory that a test can read. The back buffer refuses
// LockRect, so its contents are reached by copying them with CopyRects to an image surface, which
// is then locked and read row by row. Locks and copies exclude each other, and each lock must be
// ended before the next. The tests check descriptions, addresses and refusals as well as the
// copied colours.
TEST_F(DeviceTest, TheBackBufferIsASurfaceThatCannotBeLocked) {
    IDirect3DDevice8* device = createDevice();
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* again = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    keep(backBuffer);
    // Asking twice gives the same surface, but each successful call adds a reference, so the
    // pointer goes to keep() once for each.
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &again), D3D_OK);
    keep(again);
    EXPECT_EQ(again, backBuffer);
    EXPECT_EQ(device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &again), D3DERR_INVALIDCALL);

    D3DSURFACE_DESC desc{};
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 200u);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(backBuffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice adds a reference to the device; left unreleased, it would keep the device alive.
    owner->Release();
}

TEST_F(DeviceTest, ImageSurfacesLockWithTheirPitch) {
    IDirect3DDevice8* device = createDevice();
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->CreateImageSurface(16, 8, D3DFMT_R5G6B5, &surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateImageSurface(0, 8, D3DFMT_X8R8G8B8, &surface), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateImageSurface(10, 8, D3DFMT_A8R8G8B8, &surface), D3D_OK);
    keep(surface);

    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);

    D3DLOCKED_RECT whole{}, part{};
    ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
    // A row of ten pixels takes 40 bytes but the pitch may be larger, so rows must be stepped by
    // Pitch and not by width.
    EXPECT_GE(whole.Pitch, 10 * 4);
    // One lock at a time: the second is refused and the first stays in force.
    EXPECT_EQ(surface->LockRect(&part, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);
    const RECT rect{2, 3, 5, 7};
    ASSERT_EQ(surface->LockRect(&part, &rect, 0), D3D_OK);
    // The pointer is to the rectangle's top left pixel: three rows down and two 4-byte pixels
    // along. The comparison also needs the surface's memory to stay in place between locks.
    EXPECT_EQ(static_cast<unsigned char*>(part.pBits),
              static_cast<unsigned char*>(whole.pBits) + 3 * whole.Pitch + 2 * 4);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    // The right edge, 11, is past the width of 10.
    const RECT outside{8, 0, 11, 2};
    EXPECT_EQ(surface->LockRect(&part, &outside, 0), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, CopyRectsCopiesWholeSurfacesAndPieces) {
    IDirect3DDevice8* device = createDevice();
    // Right and bottom are exclusive, so this covers columns 0 to 3 and rows 0 to 1.
    const D3DRECT corner{0, 0, 4, 2};
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000010, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xABCDEF, 1.0f, 0), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* small = nullptr;
    IDirect3DSurface8* argb = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    keep(backBuffer);
    ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &small), D3D_OK);
    keep(small);
    ASSERT_EQ(device->CreateImageSurface(320, 200, D3DFMT_A8R8G8B8, &argb), D3D_OK);
    keep(argb);

    // A piece of the back buffer, placed at (5, 6).
    const RECT piece{2, 0, 5, 2};
    // The piece is 3 by 2, so columns 2 to 4 land on 5 to 7 and rows 0 to 1 on 6 to 7, just
    // reaching the 8 by 8 surface's corner.
    const POINT at{5, 6};
    ASSERT_EQ(device->CopyRects(backBuffer, &piece, 1, small, &at), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(small->LockRect(&locked, nullptr, 0), D3D_OK);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(locked.pBits) + y * locked.Pitch)[x];
    };
    EXPECT_EQ(pixel(5, 6), 0xABCDEFu);
    EXPECT_EQ(pixel(6, 7), 0xABCDEFu);
    EXPECT_EQ(pixel(7, 7), 0x000010u); // from column 4, beyond the cleared corner
    // Left of the copied piece, where the new surface still holds 0.
    EXPECT_EQ(pixel(4, 6), 0u);
    // A locked surface takes no copies.
    EXPECT_EQ(device->CopyRects(backBuffer, &piece, 1, small, &at), D3DERR_INVALIDCALL);
    ASSERT_EQ(small->UnlockRect(), D3D_OK);

    // Whole surfaces must fit and share a format.
    EXPECT_EQ(device->CopyRects(backBuffer, nullptr, 0, small, nullptr), D3DERR_INVALIDCALL);
    // The sizes are equal here, so only the format differs: X8R8G8B8 against A8R8G8B8.
    EXPECT_EQ(device->CopyRects(backBuffer, nullptr, 0, argb, nullptr), D3DERR_INVALIDCALL);
    // Columns 6 to 8 would be needed, and the last one is 7.
    const POINT past{6, 0};
    EXPECT_EQ(device->CopyRects(backBuffer, &piece, 1, small, &past), D3DERR_INVALIDCALL);
    // The copies left their source alone: column 0 is in the cleared corner and column 4 is the
    // first outside it.
    EXPECT_EQ(readBack(device)[0], 0xABCDEFu);
    EXPECT_EQ(readBack(device)[4], 0x000010u);
}

} // namespace
