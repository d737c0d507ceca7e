// Calls of the window system and Direct3D that can be made to fail, so that tests can show how
// the program copes. Nothing fails unless a test installs a fault check.
#pragma once

namespace standin {

enum class Fault {
    RegisterClass,
    CreateWindow,
    Direct3DCreate,
    AdapterDisplayMode,
    CreateHalDevice,
    CreateRefDevice,
    CreateVertexBuffer,
    LockVertexBuffer,
};

using FaultCheck = bool (*)(Fault);

// Null removes the check.
void setFaultCheck(FaultCheck check);
// True when the call that `fault` names must fail now.
bool faultInjected(Fault fault);

} // namespace standin
