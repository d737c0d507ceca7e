// IDirect3DSurface8: a device's back buffer (shared with the device, not lockable) and image
// surfaces in system memory (lockable).
#pragma once

#include "ref_counted.h"
#include "raster/render_target.h"

#include <cstdint>
#include <memory>

namespace standin::d3d8 {

// Pairs a block of pixels with its format and a lock flag behind the Direct3D interface, its
// lifetime run by the inherited reference count. The kind given at construction decides both what
// GetDesc reports and whether LockRect can succeed.
class Surface final : public RefCounted<IDirect3DSurface8> {
  public:
    enum class Kind { BackBuffer, Image };

    Surface(Kind kind, std::uint64_t deviceSerial, D3DFORMAT format,
            std::shared_ptr<raster::RenderTarget> pixels);

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect,
                                       DWORD flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect() override;

    D3DFORMAT format() const { return format_; }
    bool locked() const { return locked_; }
    raster::RenderTarget& pixels() { return *pixels_; }

  private:
    Kind kind_;
    // A number instead of a counted pointer, so a surface doesn't keep its device alive.
    std::uint64_t deviceSerial_;
    D3DFORMAT format_;
    // Must not be null: the methods dereference it unchecked.
    std::shared_ptr<raster::RenderTarget> pixels_;
    bool locked_ = false;
};

} // namespace standin::d3d8
