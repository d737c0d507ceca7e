// The Windows build's <d3d8.h>: MinGW-w64's own header, with the SDK version that the program
// passes to Direct3DCreate8 set to 120, the DirectX 8.0 SDK's value that the program is written
// for (MinGW-w64's header has DirectX 8.1's, 220). The Linux stand-in's header defines the same.
#pragma once

#include_next <d3d8.h>

#undef D3D_SDK_VERSION
#define D3D_SDK_VERSION 120
