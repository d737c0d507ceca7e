// Surfaces: description, locking of image surfaces, and the way back to the owning device.
#include "surface.h"

#include "device.h"

#include <utility>

namespace standin::d3d8 {

// Describes a surface's pixels and hands out direct pointers into them, one lock at a time. The
// pixel storage is held through a shared pointer, while the owning device is known just by its
// serial number, which GetDevice looks up on each call. LockRect and UnlockRect must alternate,
// with locked_ carrying the state between them.
Surface::Surface(Kind kind, std::uint64_t deviceSerial, D3DFORMAT format,
                 std::shared_ptr<raster::RenderTarget> pixels)
    : kind_(kind), deviceSerial_(deviceSerial), format_(format), pixels_(std::move(pixels)) {}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = findDevice(deviceSerial_);
    // When the lookup finds no device, the caller's pointer has already been set to null.
    if (!*device) {
        return D3DERR_INVALIDCALL;
    }
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = kind_ == Kind::BackBuffer ? D3DUSAGE_RENDERTARGET : 0;
    desc->Pool = kind_ == Kind::BackBuffer ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
    desc->Size = UINT(pixels_->width() * pixels_->height() * 4);
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = UINT(pixels_->width());
    desc->Height = UINT(pixels_->height());
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD) {
    if (!lockedRect || locked_ || kind_ == Kind::BackBuffer) {
        return D3DERR_INVALIDCALL;
    }
    RECT area{0, 0, pixels_->width(), pixels_->height()};
    if (rect) {
        // Right and bottom are exclusive, so on a 64 x 64 surface {0, 0, 64, 64} passes, while
        // {10, 10, 10, 20} is empty and fails.
        if (rect->left < 0 || rect->top < 0 || rect->right > area.right ||
            rect->bottom > area.bottom || rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        area = *rect;
    }
    // pitch() counts pixels and Direct3D wants bytes; pBits steps by whole pixels.
    lockedRect->Pitch = pixels_->pitch() * 4;
    lockedRect->pBits = pixels_->colorRow(area.top) + area.left;
    locked_ = true;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    return D3D_OK;
}

} // namespace standin::d3d8
