// The demo's geometry: a torus of yellow and magenta triangles and a backdrop quad with a colour
// gradient, built once and held in two vertex buffers on the display's device.
#pragma once

#include <windows.h>
#include <d3d8.h>

class CDisplay;

// Position and colour; flexible vertex format D3DFVF_XYZ | D3DFVF_DIFFUSE, 16 bytes.
struct Vertex {
    float x;
    float y;
    float z;
    D3DCOLOR diffuse;
};

// The one value of pi that the geometry and the animation use.
const double kPi = 3.141592653589793;

const DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;
const int kRingSteps = 32;
const int kTubeSteps = 16;
const int kTorusVertexCount = kRingSteps * kTubeSteps * 6;
const int kTorusTriangleCount = kTorusVertexCount / 3;
const int kBackdropVertexCount = 6;
const int kBackdropTriangleCount = kBackdropVertexCount / 3;

struct Scene {
    BYTE* lockedData;
    IDirect3DVertexBuffer8* torusBuffer;
    IDirect3DVertexBuffer8* backdropBuffer;
    Vertex ringPoints[kRingSteps][kTubeSteps];
    Vertex torusVertices[kTorusVertexCount];
    Vertex backdropVertices[kBackdropVertexCount];
    // The device that holds the two buffers, referenced so that it stays alive (and its address
    // unique) for as long as the buffers are in use.
    IDirect3DDevice8* bufferDevice;
};

// Fills the record and creates both buffers on the display's device. Without a device, or when
// a buffer cannot be created and filled, that buffer stays null.
void BuildScene(Scene& scene, CDisplay& display);
// Builds the buffers again when the display's device is not the one that holds them, as after
// the display has re-created its device.
void KeepSceneOnDevice(Scene& scene, CDisplay& display);
// Releases both buffers and the device reference.
void ReleaseScene(Scene& scene);
