/*
 * Computes the torus and backdrop vertices in arrays inside Scene, then copies them into vertex
 * buffers on the display's device. BuildScene runs the stages in order: ring points, torus
 * triangles made from those points, their upload, then the backdrop and its upload.
 * KeepSceneOnDevice compares device pointers and, when they differ, releases the scene and builds
 * it again. The scene owns one reference to the device and one to each buffer.
 */
#include "scene/scene.h"

#include <cmath>
#include <cstring>

#include "display/display.h"

namespace {

const float kMajorRadius = 64.0f;
const float kTubeRadius = 24.0f;

const D3DCOLOR kYellow = 0xFFFFFF00;
const D3DCOLOR kMagenta = 0xFFFF00FF;
const D3DCOLOR kMagentaTint = 0xFFF00FFF;

// Ring i is turned i/32 of a circle about the y axis, and j goes round the tube in sixteenths. At
// j = 0 the radius r is 64 + 24 = 88 and y is 0; at j = 4, r is 64 and y is 24. Colours are set
// later, in the copies that Colored makes.
void BuildRingPoints(Scene& scene) {
    for (int i = 0; i < kRingSteps; ++i) {
        float u = float(i * kPi * 2 * 0.03125);
        float cosU = float(std::cos(double(u)));
        float sinU = float(std::sin(double(u)));
        for (int j = 0; j < kTubeSteps; ++j) {
            float v = float(j * kPi * 2 * 0.0625);
            float r = float(std::cos(double(v)) * kTubeRadius + kMajorRadius);
            Vertex& point = scene.ringPoints[i][j];
            point.x = float(double(r) * cosU);
            point.y = float(std::sin(double(v)) * kTubeRadius);
            point.z = float(double(r) * sinU);
        }
    }
}

Vertex Colored(const Vertex& point, D3DCOLOR color) {
    Vertex vertex = point;
    vertex.diffuse = color;
    return vertex;
}

void BuildTorusTriangles(Scene& scene) {
    for (int i = 0; i < kRingSteps; ++i) {
        // The remainder joins the last ring to the first: 31 + 1 gives 0.
        int nextI = (i + 1) % kRingSteps;
        for (int j = 0; j < kTubeSteps; ++j) {
            int nextJ = (j + 1) % kTubeSteps;
            const Vertex& p00 = scene.ringPoints[i][j];
            const Vertex& p01 = scene.ringPoints[i][nextJ];
            const Vertex& p11 = scene.ringPoints[nextI][nextJ];
            const Vertex& p10 = scene.ringPoints[nextI][j];
            // Six vertices per quad: the last quad, i = 31 and j = 15, fills 3066 to 3071, the end
            // of the array.
            Vertex* quad = &scene.torusVertices[6 * (kTubeSteps * i + j)];
            quad[0] = Colored(p00, kYellow);
            quad[1] = Colored(p01, kYellow);
            quad[2] = Colored(p11, kYellow);
            quad[3] = Colored(p00, kMagenta);
            quad[4] = Colored(p11, kMagentaTint);
            quad[5] = Colored(p10, kMagenta);
        }
    }
}

// The two triangles wind in opposite directions, so culling either way would drop one of them.
void BuildBackdrop(Scene& scene) {
    const Vertex backdrop[kBackdropVertexCount] = {
        {360, 220, 200, 0xFF000000}, {-360, 220, 200, 0xFF000040}, {-360, -220, 200, 0xFF00FF00},
        {360, 220, 200, 0xFF000000}, {360, -220, 200, 0xFF00FF80}, {-360, -220, 200, 0xFF00FF00},
    };
    std::memcpy(scene.backdropVertices, backdrop, sizeof backdrop);
}

// Creates a vertex buffer on `device` and copies `vertices` into it; null when either fails.
IDirect3DVertexBuffer8* Upload(Scene& scene, IDirect3DDevice8* device, const Vertex* vertices,
                               UINT size) {
    IDirect3DVertexBuffer8* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(size, 0, kVertexFormat, D3DPOOL_DEFAULT, &buffer))) {
        return nullptr;
    }
    if (FAILED(buffer->Lock(0, size, &scene.lockedData, 0))) {
        // The buffer exists but was never filled, so its reference is dropped before null is
        // returned.
        buffer->Release();
        return nullptr;
    }
    std::memcpy(scene.lockedData, vertices, size);
    buffer->Unlock();
    return buffer;
}

} // namespace

void BuildScene(Scene& scene, CDisplay& display) {
    // The old pointers are overwritten, not released, so a scene that holds buffers must go
    // through ReleaseScene first.
    scene.lockedData = nullptr;
    scene.torusBuffer = nullptr;
    scene.backdropBuffer = nullptr;
    scene.bufferDevice = display.device;

    BuildRingPoints(scene);
    BuildTorusTriangles(scene);
    if (display.device) {
        display.device->AddRef();
        scene.torusBuffer =
            Upload(scene, display.device, scene.torusVertices, sizeof scene.torusVertices);
    }
    BuildBackdrop(scene);
    if (display.device) {
        scene.backdropBuffer =
            Upload(scene, display.device, scene.backdropVertices, sizeof scene.backdropVertices);
    }
}

void KeepSceneOnDevice(Scene& scene, CDisplay& display) {
    if (scene.bufferDevice != display.device) {
        ReleaseScene(scene);
        BuildScene(scene, display);
    }
}

void ReleaseScene(Scene& scene) {
    if (scene.torusBuffer) {
        scene.torusBuffer->Release();
        scene.torusBuffer = nullptr;
    }
    if (scene.backdropBuffer) {
        scene.backdropBuffer->Release();
        scene.backdropBuffer = nullptr;
    }
    if (scene.bufferDevice) {
        scene.bufferDevice->Release();
        scene.bufferDevice = nullptr;
    }
}
