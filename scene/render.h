// One frame of the demo: the backdrop, the torus turned and moved by the animation clock, and the
// camera and projection for the frames that follow.
#pragma once

#include "math/matrix4.h"

class CDisplay;
struct Scene;

// The torus's turn about each axis (radians) and its translation for a clock value.
struct TorusMotion {
    float angleX;
    float angleY;
    float angleZ;
    float moveX;
    float moveY;
    float moveZ;
};

TorusMotion TorusMotionAt(int clock);
// Rx * Ry * Rz * T: turned about x, then y, then z about its centre, then moved.
Matrix4 TorusWorld(int clock);

void RenderFrame(Scene& scene, CDisplay& display, int clock);
