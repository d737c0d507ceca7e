// The rules for behaviour flags and presentation parameters of a windowed device.
#include "presentation.h"

#include "raster/render_target.h"

namespace standin::d3d8 {
namespace {

// The limit applies after a requested count of 0 has been turned into 1, so 0 to 3 are accepted
// and 4 is refused.
constexpr UINT kMaxBackBuffers = 3;

// Exactly one of the three processing modes must be given, and a pure device is allowed only with
// hardware processing.
bool oneVertexProcessingFlag(DWORD flags) {
    const DWORD processing =
        flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                 D3DCREATE_MIXED_VERTEXPROCESSING);
    const bool pureNeedsHardware =
        !(flags & D3DCREATE_PUREDEVICE) || processing == D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // Clearing the lowest set bit leaves zero only when a single flag was set. Hardware alone is
    // 0x40, and 0x40 & 0x3F is 0; software with hardware is 0x60, and 0x60 & 0x5F is 0x40, so that
    // pair is refused.
    return processing != 0 && (processing & (processing - 1)) == 0 && pureNeedsHardware;
}

// The copy effects need exactly one back buffer. An effect of 0, as in a zeroed structure, falls
// to the default and is refused.
bool validSwapEffect(D3DSWAPEFFECT effect, UINT backBufferCount) {
    switch (effect) {
    case D3DSWAPEFFECT_DISCARD:
    case D3DSWAPEFFECT_FLIP:
        return true;
    case D3DSWAPEFFECT_COPY:
    case D3DSWAPEFFECT_COPY_VSYNC:
        return backBufferCount == 1;
    default:
        return false;
    }
}

// Depth formats and whether they carry stencil; false for formats that are not depth formats.
bool depthFormat(D3DFORMAT format, bool& stencil) {
    stencil = format == D3DFMT_D24S8;
    return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D24X8 ||
           format == D3DFMT_D24S8 || format == D3DFMT_D32;
}

} // namespace

// Shared by CreateDevice and Reset. Every check comes before the first write, so on failure
// neither `parameters` nor `setup` has changed. The caller must set setup.type itself.
HRESULT checkDeviceArguments(HWND focusWindow, DWORD behaviorFlags,
                             D3DPRESENT_PARAMETERS& parameters, D3DFORMAT displayFormat,
                             DeviceSetup& setup) {
    if (!oneVertexProcessingFlag(behaviorFlags)) {
        return D3DERR_INVALIDCALL;
    }
    // A windowed device may go without a focus window when it has a device window.
    const HWND deviceWindow = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
    if (!deviceWindow || !IsWindow(deviceWindow) || (focusWindow && !IsWindow(focusWindow))) {
        return D3DERR_INVALIDCALL;
    }
    // Only windowed devices: the display mode never changes.
    if (!parameters.Windowed || parameters.FullScreen_RefreshRateInHz != 0 ||
        parameters.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    // D3DFMT_UNKNOWN stands for the display format. Nothing else is converted: with an X8R8G8B8
    // display, an A8R8G8B8 back buffer is refused.
    if (parameters.BackBufferFormat != D3DFMT_UNKNOWN &&
        parameters.BackBufferFormat != displayFormat) {
        return D3DERR_INVALIDCALL;
    }
    const UINT backBufferCount = parameters.BackBufferCount == 0 ? 1 : parameters.BackBufferCount;
    if (backBufferCount > kMaxBackBuffers || parameters.MultiSampleType != D3DMULTISAMPLE_NONE ||
        !validSwapEffect(parameters.SwapEffect, backBufferCount)) {
        return D3DERR_INVALIDCALL;
    }
    bool stencil = false;
    // The depth format is looked at only when a depth buffer is asked for; otherwise it may hold
    // anything and `stencil` stays false.
    if (parameters.EnableAutoDepthStencil &&
        !depthFormat(parameters.AutoDepthStencilFormat, stencil)) {
        return D3DERR_INVALIDCALL;
    }

    // Zeroed first, so if the client size cannot be read, a dimension left to the window comes out
    // as 0 and is refused below.
    RECT client{};
    GetClientRect(deviceWindow, &client);
    // Each dimension falls back to the window on its own: a request of 640 x 0 for an 800 x 600
    // client area gives 640 x 600. A minimised window with an empty client area fails unless both
    // sizes are given.
    const UINT width =
        parameters.BackBufferWidth ? parameters.BackBufferWidth : UINT(client.right - client.left);
    const UINT height = parameters.BackBufferHeight ? parameters.BackBufferHeight
                                                    : UINT(client.bottom - client.top);
    if (width == 0 || height == 0 || width > UINT(raster::kMaxTargetSize) ||
        height > UINT(raster::kMaxTargetSize)) {
        return D3DERR_INVALIDCALL;
    }

    // The caller sees the values actually used. Passing the same structure to Reset later asks for
    // this size again, so to follow a resized window the width and height must be set back to 0.
    parameters.BackBufferCount = backBufferCount;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;

    setup.behaviorFlags = behaviorFlags;
    setup.focusWindow = focusWindow;
    setup.deviceWindow = deviceWindow;
    setup.width = int(width);
    setup.height = int(height);
    setup.backBufferFormat = displayFormat;
    setup.backBufferCount = backBufferCount;
    setup.swapEffect = parameters.SwapEffect;
    setup.hasDepth = parameters.EnableAutoDepthStencil != FALSE;
    // Stencil exists only as part of the depth buffer; Clear refuses the stencil flag when this is
    // false.
    setup.hasStencil = setup.hasDepth && stencil;
    return D3D_OK;
}

} // namespace standin::d3d8
