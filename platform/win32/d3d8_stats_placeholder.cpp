// Temporary: Direct3D's counters until the Direct3D stand-in defines them. Weak, so that its own
// definition takes over as soon as it exists; delete this file then.
#include "d3d8/stats.h"

namespace standin::d3d8 {

__attribute__((weak)) Stats stats() {
    return {};
}

} // namespace standin::d3d8
