// Direct3DCreate8 and the Direct3D object: the screen is the only adapter; injected faults make
// Direct3D, the display mode or a device type unavailable.
#include "direct3d.h"

#include "device.h"
#include "presentation.h"
#include "faults.h"
#include "screen/screen.h"

namespace standin::d3d8 {

// The size is read from the screen at every call, while the format is fixed and matches the
// display format that CreateDevice checks back buffers against.
HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != D3DADAPTER_DEFAULT || !mode) {
        return D3DERR_INVALIDCALL;
    }
    if (faultInjected(Fault::AdapterDisplayMode)) {
        return D3DERR_NOTAVAILABLE;
    }
    mode->Width = UINT(screen().width());
    mode->Height = UINT(screen().height());
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters,
                               IDirect3DDevice8** returnedDevice) {
    if (!returnedDevice) {
        return D3DERR_INVALIDCALL;
    }
    *returnedDevice = nullptr;
    // The returned pointer is already null here, so every failure from this point on leaves the
    // caller with null.
    if (adapter != D3DADAPTER_DEFAULT || !presentationParameters ||
        (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF)) {
        return D3DERR_INVALIDCALL;
    }
    // The two device types fail separately, so a program that falls back from HAL to REF can be
    // made to take that path.
    if (faultInjected(deviceType == D3DDEVTYPE_HAL ? Fault::CreateHalDevice
                                                   : Fault::CreateRefDevice)) {
        return D3DERR_NOTAVAILABLE;
    }
    DeviceSetup setup;
    // On success this also writes the settled back buffer count and size into the caller's
    // parameters.
    const HRESULT checked = checkDeviceArguments(focusWindow, behaviorFlags,
                                                 *presentationParameters, D3DFMT_X8R8G8B8, setup);
    if (FAILED(checked)) {
        return checked;
    }
    // checkDeviceArguments leaves the type unset, so it must be filled in before the device copies
    // the setup.
    setup.type = deviceType;
    *returnedDevice = new Device(this, setup);
    countDeviceCreated();
    return D3D_OK;
}

} // namespace standin::d3d8

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
    using standin::screen;
    // The version must match exactly: with the header's 120, a caller passing 220 gets null, the
    // same answer as for a missing display.
    if (sdkVersion != D3D_SDK_VERSION || !screen().hasDisplay() ||
        standin::faultInjected(standin::Fault::Direct3DCreate)) {
        return nullptr;
    }
    standin::d3d8::countDirect3DCreated();
    return new standin::d3d8::Direct3D;
}
