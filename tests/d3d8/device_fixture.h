// A headless screen, a top-level window and the Direct3D object, for the device tests; with
// helpers that make devices and read their back buffers.
#pragma once

#include <d3d8.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d8/stats.h"
#include "testing.h"

namespace d3d8_test {

// The order and sizes of the fields must match kVertexFormat: three floats, then the colour, 16
// bytes without padding. Tests pass sizeof(Vertex) as the stream's stride.
struct Vertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// The parameters the demo passes: 320x200 in the display's format, a 16-bit depth buffer.
inline D3DPRESENT_PARAMETERS windowedParameters(HWND deviceWindow) {
    // The braces zero the fields not set below. That matters for the refresh rate, which must be 0
    // for a windowed device, and for the back buffer count, where 0 is taken as one.
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 320;
    parameters.BackBufferHeight = 200;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = deviceWindow;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    return parameters;
}

// Leaves every message to the default procedure, so destroying a test window posts no quit
// message.
inline LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// SetUp makes the screen, the window and the Direct3D object in that order. Tests hand what they
// create to keep(), and TearDown releases it and checks that no Direct3D object is left over.
class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::testing::HeadlessConfig config;
        // The derived class has to fill in the settings before the screen is made from them.
        configure(config);
        standin::testing::useHeadlessScreen(config);
        // Counted before Direct3DCreate8, so a leaked reference to the Direct3D object itself
        // would also show up in TearDown.
        liveBefore_ = standin::d3d8::stats().liveObjects;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = plainProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "DeviceTest";
        // Registered once per process: several tests may share one.
        WNDCLASSA existing{};
        if (!GetClassInfoA(windowClass.hInstance, windowClass.lpszClassName, &existing)) {
            ASSERT_NE(RegisterClassA(&windowClass), 0);
        }
        // A frameless top-level window: its client area is its rectangle, (100, 50)-(500, 350).
        mainWindow = createWindow(WS_POPUP | WS_VISIBLE, 100, 50, 400, 300, nullptr);
        ASSERT_NE(mainWindow, nullptr);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }

    void TearDown() override {
        // Last in, first out: buffers go before the device that made them, and devices before the
        // Direct3D object.
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
            (*it)->Release();
        }
        // Null when the test has already released the object itself, or when SetUp stopped early.
        if (d3d) {
            d3d->Release();
        }
        EXPECT_EQ(standin::d3d8::stats().liveObjects, liveBefore_) << "Direct3D objects leaked";
    }

    // Hook for derived fixtures. It runs at the start of SetUp, when mainWindow and d3d are still
    // null and the window class may not be registered.
    virtual void configure(standin::testing::HeadlessConfig&) {}

    HWND createWindow(DWORD style, int x, int y, int width, int height, HWND parent) {
        return CreateWindowExA(0, "DeviceTest", "", style, x, y, width, height, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }

    // Released at the end of the test.
    template <class T> T* keep(T* object) {
        // Takes over the caller's reference without adding one, so a test must not release a kept
        // object itself. Null is let through, so the result of a failed creation can be passed in
        // unchecked.
        if (object) {
            held_.push_back(object);
        }
        return object;
    }

    // The parameter block is local, so the values written back are lost; a test that needs them
    // passes its own block to the other overload.
    IDirect3DDevice8* createDevice(HWND deviceWindow = nullptr, D3DDEVTYPE type = D3DDEVTYPE_HAL) {
        D3DPRESENT_PARAMETERS parameters = windowedParameters(deviceWindow);
        return createDevice(parameters, type);
    }

    // A device from `parameters`, which CreateDevice may write back into.
    IDirect3DDevice8* createDevice(D3DPRESENT_PARAMETERS& parameters,
                                   D3DDEVTYPE type = D3DDEVTYPE_HAL) {
        IDirect3DDevice8* device = nullptr;
        // The ASSERT macros need a function that returns void, so a failure is only recorded here
        // and the caller receives null.
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, type, mainWindow,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
        return keep(device);
    }

    // Drops the reference that GetBackBuffer adds, since a back buffer still held would stand in
    // the way of a Reset. On failure the description stays all zero.
    D3DSURFACE_DESC backBufferDesc(IDirect3DDevice8* device) {
        IDirect3DSurface8* backBuffer = nullptr;
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        if (backBuffer) {
            EXPECT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
            backBuffer->Release();
        }
        return desc;
    }

    // Copies the vertices in, so the vector may be a temporary. The buffer is kept by the fixture
    // and must not be released by the test.
    IDirect3DVertexBuffer8* createBuffer(IDirect3DDevice8* device,
                                         const std::vector<Vertex>& vertices) {
        IDirect3DVertexBuffer8* buffer = nullptr;
        const UINT length = UINT(vertices.size() * sizeof(Vertex));
        EXPECT_EQ(device->CreateVertexBuffer(length, 0, kVertexFormat, D3DPOOL_DEFAULT, &buffer),
                  D3D_OK);
        BYTE* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, length, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), length);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return keep(buffer);
    }

    // The back buffer's pixels, through an image surface, row by row.
    std::vector<std::uint32_t> readBack(IDirect3DDevice8* device, int width = 320,
                                        int height = 200) {
        IDirect3DSurface8* backBuffer = nullptr;
        IDirect3DSurface8* copy = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        // CopyRects converts no formats, so the image surface has the back buffer's format. The
        // caller's width and height must fit the back buffer, as after a Reset to another size.
        EXPECT_EQ(device->CreateImageSurface(width, height, D3DFMT_X8R8G8B8, &copy), D3D_OK);
        EXPECT_EQ(device->CopyRects(backBuffer, nullptr, 0, copy, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; ++y) {
            // Pitch counts bytes and may exceed width * 4, so the row's address is worked out in
            // bytes before the cast. The padding is left out: pixel (x, y) ends up at y * width +
            // x.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const unsigned char*>(locked.pBits) + y * locked.Pitch);
            pixels.insert(pixels.end(), row, row + width);
        }
        copy->UnlockRect();
        copy->Release();
        backBuffer->Release();
        return pixels;
    }

    HWND mainWindow = nullptr;
    // A test that releases this object must also set the pointer to null, because TearDown
    // releases whatever is left in it.
    IDirect3D8* d3d = nullptr;

  private:
    int liveBefore_ = 0;
    // IUnknown is the common base, so devices and buffers share one list in the order they were
    // created.
    std::vector<IUnknown*> held_;
};

} // namespace d3d8_test
