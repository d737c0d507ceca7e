#include "scene/render.h"

#include <cmath>

#include "display/display.h"
#include "scene/scene.h"

namespace {

const D3DCOLOR kClearColor = 0xFF000000;

// A quotient t / divisor, formed as t times the divisor's reciprocal in double precision.
double Scaled(double t, double divisor) {
    return t * (1.0 / divisor);
}

void Draw(IDirect3DDevice8* device, IDirect3DVertexBuffer8* buffer, UINT triangles) {
    device->SetStreamSource(0, buffer, sizeof(Vertex));
    device->SetVertexShader(kVertexFormat);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
}

} // namespace

TorusMotion TorusMotionAt(int clock) {
    double t = clock;
    // Each angle is a steady drift plus a swing of up to pi; each value is rounded to float once.
    TorusMotion motion;
    motion.angleX = float(std::cos(Scaled(t, 2234117)) * kPi + Scaled(t, 1124548));
    motion.angleY = float(std::cos(Scaled(t, 2614789)) * kPi + Scaled(t, 1345179));
    motion.angleZ = float(std::cos(Scaled(t, 2421376)) * kPi + Scaled(t, 1515713));
    motion.moveX = float(std::cos(Scaled(t, 1266398)) * 48);
    motion.moveY = float(std::sin(Scaled(t, 1424781)) * 48);
    motion.moveZ = float(std::sin(Scaled(t, 1912378)) * 80);
    return motion;
}

Matrix4 TorusWorld(int clock) {
    TorusMotion motion = TorusMotionAt(clock);
    Matrix4 world = MatrixRotationX(motion.angleX);
    Matrix4 scratch = MatrixRotationY(motion.angleY);
    world = MatrixMultiply(world, scratch);
    scratch = MatrixRotationZ(motion.angleZ);
    world = MatrixMultiply(world, scratch);
    scratch = MatrixTranslation(motion.moveX, motion.moveY, motion.moveZ);
    world = MatrixMultiply(world, scratch);
    return world;
}

void RenderFrame(Scene& scene, CDisplay& display, int clock) {
    IDirect3DDevice8* device = display.device;
    if (!device) {
        return; // no device after a failed start: the quit request is on its way
    }

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
    device->BeginScene();

    Matrix4 world = MatrixIdentity();
    device->SetTransform(D3DTS_WORLD, &world);
    Draw(device, scene.backdropBuffer, kBackdropTriangleCount);

    world = TorusWorld(clock);
    device->SetTransform(D3DTS_WORLD, &world);
    Draw(device, scene.torusBuffer, kTorusTriangleCount);

    // The camera and projection are set after the draws, so they take effect from the next
    // frame on; a new device draws its first frame under its initial identity transforms.
    Vector3 eye = Vector3Set(0.0f, 0.0f, -200.0f);
    Vector3 target = Vector3Set(0.0f, 0.0f, 0.0f);
    Vector3 up = Vector3Set(0.0f, 1.0f, 0.0f);
    Matrix4 view = MatrixLookAt(eye, target, up);
    device->SetTransform(D3DTS_VIEW, &view);
    Matrix4 projection = MatrixPerspective(1.0f, 1.6f, 1.0f, 500.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    device->EndScene();
}
