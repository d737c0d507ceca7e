// Flexible vertex formats: the size of a vertex and where its parts lie, and whether the
// stand-in can draw it.
#pragma once

#include <d3d8.h>

namespace standin::d3d8 {

struct VertexLayout {
    bool known = false;    // every bit of the code means something
    bool drawable = false; // untransformed positions (D3DFVF_XYZ), which the pipeline takes
    int size = 0;          // bytes per vertex
    int diffuseOffset = -1;
};

VertexLayout describeVertexFormat(DWORD fvf);

} // namespace standin::d3d8
