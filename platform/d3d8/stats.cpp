// Counters of Direct3D objects, devices and live objects, for leak tests.
#include "counters.h"
#include "d3d8/stats.h"

namespace standin::d3d8 {
namespace {

Stats counters;

} // namespace

Stats stats() {
    return counters;
}

void countDirect3DCreated() {
    ++counters.direct3dCreated;
}
void countDeviceCreated() {
    ++counters.devicesCreated;
}
void countObjectCreated() {
    ++counters.liveObjects;
}
void countObjectFreed() {
    --counters.liveObjects;
}

} // namespace standin::d3d8
