// One frame of the demo: the backdrop, the torus turned and moved by the animation clock, and the
// camera and projection for the frames that follow.
#pragma once

#include "math/matrix4.h"

class CDisplay;
struct Scene;

// The torus's world transform for a clock value; a pure function of the clock.
Matrix4 TorusWorld(int clock);

void RenderFrame(Scene& scene, CDisplay& display, int clock);
