// The stand-in's own bookkeeping behind stats(): objects created and freed.
#pragma once

namespace standin::d3d8 {

void countDirect3DCreated();
void countDeviceCreated();
void countObjectCreated();
void countObjectFreed();

} // namespace standin::d3d8
