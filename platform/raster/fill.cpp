// Picks the pixel loops for this processor, once.
#include "fill.h"

namespace standin::raster {
namespace {

bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The static is initialised on the first call, so the processor is queried then and later
// triangles only read the stored flag.
bool& wideLoops() {
    static bool use = detectAvx2();
    return use;
}

} // namespace

bool wideLoopsAvailable() {
    return detectAvx2();
}

void useWideLoops(bool use) {
    // A request for the wide loops on a processor without AVX2 stores false, keeping fillTriangle
    // on the portable ones.
    wideLoops() = use && detectAvx2();
}

void fillTriangle(RenderTarget& target, const DrawState& state, const TriangleSetup& setup) {
    if (wideLoops()) {
        fillTriangleAvx2(target, state, setup);
    } else {
        fillTrianglePortable(target, state, setup);
    }
}

} // namespace standin::raster
