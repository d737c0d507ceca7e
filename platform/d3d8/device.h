// IDirect3DDevice8: a windowed device with one back buffer and an optional 16-bit depth buffer,
// its render states and transforms, resource creation, drawing and presenting, and its loss to a
// change of the display mode.
#pragma once

#include "presentation.h"
#include "ref_counted.h"
#include "raster/draw_state.h"
#include "raster/matrix.h"
#include "raster/pipeline.h"
#include "raster/render_target.h"

#include <cstdint>
#include <memory>

namespace standin::d3d8 {

// Only pointers to these two are kept here, so the declarations are enough; the source files
// include the full types.
class Surface;
class VertexBuffer;

class Device final : public RefCounted<IDirect3DDevice8> {
  public:
    // Holds a reference on `direct3d` for as long as the device lives.
    Device(IDirect3D8* direct3d, const DeviceSetup& setup);
    ~Device() override;

    std::uint64_t serial() const { return serial_; }
    // A change of the display mode since the device was made (or last reset) has lost it: it
    // draws nothing and presents nothing until it is reset.
    bool lost() const;

    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** direct3d) override;
    // Refused inside a scene. On success the pixels, states, transforms and stream binding all
    // start anew, so the caller has to set them again.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
    // Refused between BeginScene and EndScene, and when either rectangle is given.
    HRESULT STDMETHODCALLTYPE Present(const RECT* sourceRect, const RECT* destRect,
                                      HWND destWindowOverride, const RGNDATA* dirtyRegion) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                            IDirect3DSurface8** surface) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer8** buffer) override;
    HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                                 IDirect3DSurface8** surface) override;
    // Both surfaces must be unlocked and of the same format, since no conversion is done.
    HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects,
                                        UINT rectCount, IDirect3DSurface8* destinationSurface,
                                        const POINT* destPoints) override;
    // Scenes do not nest, and DrawPrimitive works only between the two calls; Clear does not need
    // a scene.
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                                    float z, DWORD stencil) override;
    // Takes the world, view and projection transforms only; another state is refused.
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state,
                                           const D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    // The handle is read as a vertex format code when drawing, so a bad one is accepted here and
    // fails in DrawPrimitive.
    HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override;
    HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* handle) override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData,
                                              UINT stride) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                                            UINT primitiveCount) override;

  private:
    // Valid state numbers run from 0 to 255; SetRenderState and GetRenderState refuse the rest.
    static constexpr int kRenderStateCount = 256;

    // Leaves stream_ alone, so Reset drops the binding itself.
    void resetState();
    raster::DrawState drawState() const;
    D3DMATRIX* transformSlot(D3DTRANSFORMSTATETYPE state);

    std::uint64_t serial_;
    std::uint64_t displayMode_; // the display mode changes seen when made or last reset
    IDirect3D8* direct3d_;
    // Replaced as a whole by a successful Reset, and must always describe target_, since hasDepth
    // is what the depth checks go by.
    DeviceSetup setup_;
    std::shared_ptr<raster::RenderTarget> target_; // colour and depth of the back buffer
    Surface* backBufferSurface_ = nullptr;         // made on first request, one reference held
    raster::Pipeline pipeline_;

    // Indexed directly by the D3DRS_ number, holding the values as the program passed them.
    DWORD renderStates_[kRenderStateCount] = {};
    // Kept apart and multiplied together at each draw, so they can be set in any order.
    D3DMATRIX world_{}, view_{}, projection_{};
    DWORD vertexShader_ = 0;
    VertexBuffer* stream_ = nullptr; // one reference held while bound
    // Must equal the vertex format's size when a draw is made.
    UINT streamStride_ = 0;
    // Set by BeginScene and cleared by EndScene.
    bool inScene_ = false;
};

// The live device with this serial number, or null once it has been freed.
Device* findDevice(std::uint64_t serial);

} // namespace standin::d3d8
