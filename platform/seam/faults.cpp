// The fault check that tests install; none in a normal run.
#include "faults.h"

namespace standin {
namespace {

FaultCheck currentCheck = nullptr;

} // namespace

void setFaultCheck(FaultCheck check) {
    currentCheck = check;
}

bool faultInjected(Fault fault) {
    return currentCheck && currentCheck(fault);
}

} // namespace standin
