// The pixel loops at the portable vector width (SSE2 on x86, four lanes).
#include "fill.h"

#define STANDIN_FILL_FUNCTION fillTrianglePortable
#include "fill_loops.h"
