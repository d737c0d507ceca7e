/*
 * Brings up a windowed Direct3D 8 device that presents into a child of the main window, and paces
 * the frames it shows. Init makes the Direct3D object, the child window and the device in that
 * order; Shutdown releases them and nulls the pointers, so a repeated call finds nothing left to
 * free. CheckDevice goes through Init again when the device asks for a reset, and Flip fits the
 * child window, waits and presents.
 */
#include "display/display.h"

#include <cstring>

#include "app/window.h"
#include "display/tall_screen.h"

namespace {

const int kFrameInterval = 10; // milliseconds between paced flips

std::int32_t ReadTick() {
    return static_cast<std::int32_t>(GetTickCount());
}

// The tick counter wraps at 2^32, so the difference is taken in unsigned arithmetic.
std::int32_t TicksBetween(std::int32_t earlier, std::int32_t later) {
    // Across the wrap, an earlier tick of 0xFFFFFFFB and a later one of 5 still give 10.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) -
                                     static_cast<std::uint32_t>(earlier));
}

} // namespace

CDisplay::CDisplay(CWindow* window, int width, int height)
    : hWnd(window->hWnd), hRenderWnd(nullptr), d3d(nullptr), lastTick(ReadTick()), currentTick(0),
      width(width), height(height), device(nullptr) {}

CDisplay::~CDisplay() {
    Shutdown();
}

void CDisplay::Init() {
    Shutdown();

    // Each step needs what the one before it made, so a failed step ends the initialisation
    // after its report; the quit request it posts then ends the program.
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) {
        Error("Couldn`t create direct3d");
        return;
    }

    D3DDISPLAYMODE mode;
    if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        Error("Couldn`t get display mode");
        return;
    }

    CLIENTCREATESTRUCT clientCreate;
    clientCreate.hWindowMenu = nullptr;
    clientCreate.idFirstChild = 0;
    // The MDIClient class takes its CLIENTCREATESTRUCT through the last argument. The window
    // starts with no size, because Flip sizes it before each present.
    hRenderWnd = CreateWindowExA(0, "MDIClient", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hWnd,
                                 nullptr, nullptr, &clientCreate);

    D3DPRESENT_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = mode.Format;
    parameters.BackBufferCount = 0;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = hRenderWnd;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    // The hardware device is tried first and the reference rasteriser only if that fails, so the
    // error shows only when both have failed.
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device)) &&
        FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device))) {
        // CheckDevice, Flip and Shutdown all test this pointer, so it must be null after a
        // failure.
        device = nullptr;
        Error("Couldn`t create device");
        return;
    }

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

void CDisplay::Shutdown() {
    // The device holds the Direct3D object, so it goes first.
    if (device) {
        device->Release();
        device = nullptr;
    }
    if (d3d) {
        d3d->Release();
        d3d = nullptr;
    }
    // The device presents into this window, so the window outlives it.
    if (hRenderWnd) {
        DestroyWindow(hRenderWnd);
        hRenderWnd = nullptr;
    }
}

bool CDisplay::CheckDevice() {
    if (!device) {
        return true; // nothing to check: the start-up failure's quit request ends the program
    }
    HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) {
        return false;
    }
    if (level == D3DERR_DEVICENOTRESET) {
        // This releases the old device, so render states set since Init and buffers made from that
        // device do not carry over to the new one.
        Init();
    }
    return true;
}

HRESULT CDisplay::Flip(bool pace) {
    RECT rect = {0, 0, 0, 0};
    GetClientRect(hWnd, &rect);

    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    if (IsTallScreen(screenHeight, screenWidth)) {
        // The screen's shape decides, but the band comes from the client area: on a 1024x768
        // screen a client area 768 high gives bands of 64, and the child window covers rows 64 to
        // 704.
        LONG band = (rect.bottom - rect.top) / 12;
        rect.top += band;
        rect.bottom -= band;
    }
    SetWindowPos(hRenderWnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_SHOWWINDOW);

    if (pace) {
        currentTick = ReadTick();
        while (TicksBetween(lastTick, currentTick) < kFrameInterval) {
            currentTick = ReadTick();
        }
        // The next wait counts from the tick that ended this one, not from lastTick + 10, so a
        // late frame is not made up by shorter ones.
        lastTick = currentTick;
    }

    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    return device->Present(nullptr, nullptr, nullptr, nullptr);
}

void CDisplay::Error(const char* message) {
    MessageBoxA(nullptr, message, "DirectX Error", MB_OK);
    PostQuitMessage(0);
}
