// The display: the Direct3D object, the render child window inside the main window, the device,
// and the paced, letterboxed present of every frame.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <cstdint>

class CWindow;

class CDisplay {
  public:
    CDisplay(CWindow* window, int width, int height);
    ~CDisplay();

    void Init();
    void Shutdown();
    // False when the device is lost; a device that asks to be reset is created anew.
    bool CheckDevice();
    // Places the render child window, waits until 10 ms have passed since the previous paced
    // flip when `pace` is set, and presents.
    HRESULT Flip(bool pace);
    static void Error(const char* message);

    HWND hWnd;
    HWND hRenderWnd;
    IDirect3D8* d3d;
    std::int32_t lastTick;
    std::int32_t currentTick;
    int width;
    int height;
    IDirect3DDevice8* device;
};
