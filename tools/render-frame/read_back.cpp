/*
 * Has the device copy its back buffer into a system-memory surface, then reads that surface's
 * pixels through a lock. A failing step sets error and returns false before image is touched. The
 * Held objects release both surfaces on each return path.
 */
#include "frame_image.h"

#include <cstring>

namespace {

// Releases a Direct3D interface when it goes out of scope.
template <typename T> struct Held {
    // Stays null when the call that fills it is not reached; the destructor then releases nothing.
    T* object = nullptr;
    ~Held() {
        if (object) {
            object->Release();
        }
    }
};

} // namespace

bool ReadBackBuffer(IDirect3DDevice8* device, FrameImage& image, std::string& error) {
    Held<IDirect3DSurface8> backBuffer;
    if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer.object))) {
        error = "cannot get the back buffer";
        return false;
    }
    D3DSURFACE_DESC desc;
    if (FAILED(backBuffer.object->GetDesc(&desc))) {
        error = "cannot describe the back buffer";
        return false;
    }
    if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) {
        error = "the back buffer is not a 32-bit format";
        return false;
    }
    // The back buffer itself cannot be locked; a system-memory copy can.
    Held<IDirect3DSurface8> copy;
    // The copy takes the back buffer's own size and format because CopyRects neither stretches nor
    // converts; null rectangles with a count of 0 copy the whole surface.
    if (FAILED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy.object)) ||
        FAILED(device->CopyRects(backBuffer.object, nullptr, 0, copy.object, nullptr))) {
        error = "cannot copy the back buffer";
        return false;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(copy.object->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        error = "cannot lock the copy of the back buffer";
        return false;
    }
    image.width = int(desc.Width);
    image.height = int(desc.Height);
    image.pixels.resize(size_t(image.width) * image.height);
    const BYTE* row = static_cast<const BYTE*>(locked.pBits);
    // Pitch can exceed width * 4, so the source steps by it while image.pixels stays packed: 320
    // pixels take 1280 bytes.
    for (int y = 0; y < image.height; ++y, row += locked.Pitch) {
        std::uint32_t* out = &image.pixels[size_t(y) * image.width];
        std::memcpy(out, row, size_t(image.width) * 4);
        for (int x = 0; x < image.width; ++x) {
            // Clears the alpha or unused byte: 0xFF102030 becomes 0x00102030.
            out[x] &= 0x00FFFFFF;
        }
    }
    copy.object->UnlockRect();
    return true;
}
