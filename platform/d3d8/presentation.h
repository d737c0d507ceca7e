// Checking a device's creation arguments the way Direct3D 8 does, and what they settle.
#pragma once

#include <d3d8.h>

namespace standin::d3d8 {

// What a device is made with, once its arguments have been checked.
struct DeviceSetup {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    DWORD behaviorFlags = 0;
    HWND focusWindow = nullptr;
    HWND deviceWindow = nullptr;
    int width = 0;
    int height = 0;
    D3DFORMAT backBufferFormat = D3DFMT_X8R8G8B8;
    UINT backBufferCount = 1;
    D3DSWAPEFFECT swapEffect = D3DSWAPEFFECT_DISCARD;
    bool hasDepth = false;
    bool hasStencil = false;
};

// D3D_OK and `setup` filled, or D3DERR_INVALIDCALL for arguments the stand-in cannot serve.
// Like Direct3D, writes the settled back-buffer count and size back into `parameters`.
HRESULT checkDeviceArguments(HWND focusWindow, DWORD behaviorFlags,
                             D3DPRESENT_PARAMETERS& parameters, D3DFORMAT displayFormat,
                             DeviceSetup& setup);

} // namespace standin::d3d8
