// Counters of the Direct3D 8 stand-in that tests read through the test controls.
#pragma once

namespace standin::d3d8 {

struct Stats {
    int direct3dCreated = 0; // Direct3DCreate8 calls that returned an object
    int devicesCreated = 0;  // CreateDevice calls that succeeded
    int liveObjects = 0;     // Direct3D objects, devices, buffers and surfaces not yet freed
};

Stats stats();

} // namespace standin::d3d8
