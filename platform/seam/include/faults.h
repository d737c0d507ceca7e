// Calls of the window system and Direct3D that can be made to fail, so that tests can show how
// the program copes. Nothing fails unless a test installs a fault check.
#pragma once

#include <initializer_list>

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

// Which of the faults above a test asks for.
class FaultSet {
  public:
    constexpr FaultSet() = default;
    constexpr FaultSet(std::initializer_list<Fault> faults) {
        for (Fault fault : faults) {
            set(fault, true);
        }
    }
    constexpr FaultSet& set(Fault fault, bool injected) {
        bits_ = injected ? bits_ | bit(fault) : bits_ & ~bit(fault);
        return *this;
    }
    constexpr bool contains(Fault fault) const { return (bits_ & bit(fault)) != 0; }

  private:
    static constexpr unsigned bit(Fault fault) { return 1u << unsigned(fault); }
    unsigned bits_ = 0;
};

using FaultCheck = bool (*)(Fault);

// Null removes the check.
void setFaultCheck(FaultCheck check);
// True when the call that `fault` names must fail now.
bool faultInjected(Fault fault);

} // namespace standin
