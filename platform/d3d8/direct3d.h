// IDirect3D8: the one adapter (the screen), its display mode, and device creation.
#pragma once

#include "ref_counted.h"

namespace standin::d3d8 {

class Direct3D final : public RefCounted<IDirect3D8> {
  public:
    UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                           DWORD behaviorFlags,
                                           D3DPRESENT_PARAMETERS* presentationParameters,
                                           IDirect3DDevice8** returnedDevice) override;
};

} // namespace standin::d3d8
