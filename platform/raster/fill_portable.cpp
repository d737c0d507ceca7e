// The pixel loops at the portable vector width (SSE2 on x86, four lanes).
#include "raster/fill.h"

#define STANDIN_FILL_FUNCTION fillTrianglePortable
#include "raster/fill_loops.h"
