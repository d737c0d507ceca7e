// The device's life, its cooperative level, resources, read-back and Present.
#include "device.h"

#include "surface.h"
#include "vertex_buffer.h"
#include "vertex_format.h"
#include "window_geometry.h"
#include "faults.h"
#include "screen/screen.h"
#include "win32/display_mode.h"

#include <cstring>
#include <map>

namespace standin::d3d8 {
namespace {

// Live devices by serial number: resources name their device by serial, so that they never hold
// a pointer that outlives it.
std::map<std::uint64_t, Device*>& liveDevices() {
    // A function-local static is built on first use, so the map is ready even for a device made
    // while other static objects are still being initialised.
    static std::map<std::uint64_t, Device*> devices;
    return devices;
}

// Serials count up from 1 and are not handed out again when a device is freed. A new device that
// happens to land at a freed one's address is therefore not mistaken for it.
std::uint64_t nextSerial = 1;

} // namespace

// Resources store only the serial, so a lookup after the device is gone gives null instead of a
// dangling pointer. Callers must test for null.
Device* findDevice(std::uint64_t serial) {
    const auto found = liveDevices().find(serial);
    return found == liveDevices().end() ? nullptr : found->second;
}

Device::Device(IDirect3D8* direct3d, const DeviceSetup& setup)
    : serial_(nextSerial++), displayMode_(win32::displayModeChanges()), direct3d_(direct3d),
      setup_(setup),
      target_(std::make_shared<raster::RenderTarget>(setup.width, setup.height, setup.hasDepth)) {
    // This reference keeps the Direct3D object alive even if the program releases its own first;
    // the destructor gives it back.
    direct3d_->AddRef();
    liveDevices()[serial_] = this;
    // Must come after setup_ is filled, because the default for the depth test depends on
    // setup_.hasDepth.
    resetState();
}

Device::~Device() {
    // The serial is withdrawn before anything is released, so code that runs during the releases
    // and looks the device up finds null, not a half-destroyed object.
    liveDevices().erase(serial_);
    if (stream_) {
        stream_->Release();
    }
    if (backBufferSurface_) {
        backBufferSurface_->Release();
    }
    // Released last, since this may be the final reference to the Direct3D object.
    direct3d_->Release();
}

// Compares change counts, not modes: switching to another mode and back still loses the device,
// because the count has moved on by two. Only a successful Reset takes over the new count.
bool Device::lost() const {
    return displayMode_ != win32::displayModeChanges();
}

// What the screen reports comes first (a display can take every device away); a device it leaves
// alone may still have been lost to a change of the display mode, and can then be reset.
HRESULT Device::TestCooperativeLevel() {
    const HRESULT reported = screen().deviceState();
    if (reported != D3D_OK) {
        return reported;
    }
    return lost() ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D8** direct3d) {
    if (!direct3d) {
        return D3DERR_INVALIDCALL;
    }
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return D3D_OK;
}

// Refused between BeginScene and EndScene. On success the target is new, the vertex stream is
// unbound and the render states and transforms are back at their defaults, so the program must set
// them all again.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* presentationParameters) {
    if (!presentationParameters || inScene_) {
        return D3DERR_INVALIDCALL;
    }
    // The arguments are checked into a local copy, so a refused Reset leaves the device as it was,
    // still lost if it was lost before.
    DeviceSetup setup;
    const HRESULT checked =
        checkDeviceArguments(setup_.focusWindow, setup_.behaviorFlags, *presentationParameters,
                             setup_.backBufferFormat, setup);
    if (FAILED(checked)) {
        return checked;
    }
    // checkDeviceArguments does not fill in the device type, so it is carried over from the old
    // setup before that is overwritten.
    setup.type = setup_.type;
    setup_ = setup;
    // A back-buffer surface still held elsewhere keeps the old pixels; the device starts anew.
    if (backBufferSurface_) {
        backBufferSurface_->Release();
        backBufferSurface_ = nullptr;
    }
    target_ = std::make_shared<raster::RenderTarget>(setup.width, setup.height, setup.hasDepth);
    // Drops the device's reference on the bound buffer. Until SetStreamSource is called again,
    // DrawPrimitive fails for want of a stream.
    hold<VertexBuffer>(stream_, nullptr);
    resetState();
    // This ends the loss: from here lost() is false until the display mode changes again.
    displayMode_ = win32::displayModeChanges();
    return D3D_OK;
}

// Loss is reported before the arguments are looked at, so a lost device answers D3DERR_DEVICELOST
// even to an otherwise invalid call.
HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const RGNDATA*) {
    if (lost()) {
        return D3DERR_DEVICELOST;
    }
    // Rectangles are only for the copy swap effects; the whole back buffer always goes.
    if (inScene_ || sourceRect || destRect) {
        return D3DERR_INVALIDCALL;
    }
    // An override window applies to this one call; otherwise the picture goes to the window
    // settled at creation or at the last Reset.
    const HWND window = destWindowOverride ? destWindowOverride : setup_.deviceWindow;
    if (!IsWindow(window)) {
        return D3DERR_INVALIDCALL;
    }
    // The view points straight into the target's pixels and copies nothing, so it is valid only
    // while target_ is neither replaced nor freed.
    const PictureView picture{target_->colorRow(0), target_->width(), target_->height(),
                              target_->pitch()};
    screen().present(topLevelWindowId(window), picture, visibleClientOnScreen(window));
    return D3D_OK;
}

// Every index below the back buffer count gives the same surface, as there is one target: with a
// count of 3, indices 0, 1 and 2 all return it.
HRESULT Device::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface8** surface) {
    if (!surface || type != D3DBACKBUFFER_TYPE_MONO || backBuffer >= setup_.backBufferCount) {
        return D3DERR_INVALIDCALL;
    }
    if (!backBufferSurface_) {
        backBufferSurface_ =
            new Surface(Surface::Kind::BackBuffer, serial_, setup_.backBufferFormat, target_);
    }
    // This reference belongs to the caller, who must release it. The device keeps its own, so
    // repeated calls return the same object.
    backBufferSurface_->AddRef();
    *surface = backBufferSurface_;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    const bool validPool =
        pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM;
    // A format code of 0 skips the layout checks and takes any non-zero length. Any other code
    // must be a known format, and the buffer must hold at least one vertex of it.
    const VertexLayout layout = describeVertexFormat(fvf);
    if (length == 0 || !validPool || (fvf != 0 && (!layout.known || length < UINT(layout.size)))) {
        return D3DERR_INVALIDCALL;
    }
    // Comes after the argument checks, so an injected fault does not hide an invalid call.
    if (faultInjected(Fault::CreateVertexBuffer)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *buffer = new VertexBuffer(serial_, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                   IDirect3DSurface8** surface) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    // Both accepted formats use one 32-bit word per pixel, the layout CopyRects relies on. The
    // surface gets a target of its own, without depth.
    if (width == 0 || height == 0 || width > UINT(raster::kMaxTargetSize) ||
        height > UINT(raster::kMaxTargetSize) ||
        (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8)) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new Surface(Surface::Kind::Image, serial_, format,
                           std::make_shared<raster::RenderTarget>(int(width), int(height), false));
    return D3D_OK;
}

HRESULT Device::CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                          IDirect3DSurface8* destinationSurface, const POINT* destPoints) {
    // Every surface the program can hold is one of the stand-in's own.
    auto* source = static_cast<Surface*>(sourceSurface);
    auto* destination = static_cast<Surface*>(destinationSurface);
    // Formats must match exactly: X8R8G8B8 to A8R8G8B8 is refused although both have 32-bit
    // pixels. There is no conversion or scaling.
    if (!source || !destination || source->locked() || destination->locked() ||
        source->format() != destination->format()) {
        return D3DERR_INVALIDCALL;
    }
    raster::RenderTarget& from = source->pixels();
    raster::RenderTarget& to = destination->pixels();
    const RECT whole{0, 0, from.width(), from.height()};
    // Without source rectangles the whole surface is copied once and rectCount is ignored;
    // destPoints, if given, then supplies just its first point.
    const UINT count = sourceRects ? rectCount : 1;

    // Check every rectangle before copying any.
    for (UINT i = 0; i < count; ++i) {
        const RECT& r = sourceRects ? sourceRects[i] : whole;
        // Without destination points a rectangle lands at its own coordinates: one starting at
        // (10, 20) goes to (10, 20).
        const POINT at = destPoints ? destPoints[i] : POINT{r.left, r.top};
        // Empty, inverted or overhanging rectangles are errors and are not clipped. A 100-wide
        // rectangle placed at x = 600 fits a 640-wide target in no case, since 700 > 640, and the
        // whole call fails.
        if (r.left < 0 || r.top < 0 || r.right > from.width() || r.bottom > from.height() ||
            r.left >= r.right || r.top >= r.bottom || at.x < 0 || at.y < 0 ||
            at.x + (r.right - r.left) > to.width() || at.y + (r.bottom - r.top) > to.height()) {
            return D3DERR_INVALIDCALL;
        }
    }
    for (UINT i = 0; i < count; ++i) {
        const RECT& r = sourceRects ? sourceRects[i] : whole;
        const POINT at = destPoints ? destPoints[i] : POINT{r.left, r.top};
        for (LONG y = r.top; y < r.bottom; ++y) {
            std::memmove(to.colorRow(at.y + (y - r.top)) + at.x, from.colorRow(y) + r.left,
                         std::size_t(r.right - r.left) * sizeof(std::uint32_t));
        }
    }
    return D3D_OK;
}

} // namespace standin::d3d8
