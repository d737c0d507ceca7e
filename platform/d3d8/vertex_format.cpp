// The parts of a flexible vertex format, in the order they lie in a vertex: position (with any
// blend weights), normal, point size, diffuse, specular, texture coordinates.
#include "vertex_format.h"

namespace standin::d3d8 {
namespace {

constexpr DWORD kPointSize = 0x020;
constexpr DWORD kTextureCountMask = 0xF00;
constexpr int kTextureCountShift = 8;
constexpr int kTextureSizeShift = 16; // two bits per set: 0 two floats, 1 three, 2 four, 3 one

// Bytes of the position part, by the code in D3DFVF_POSITION_MASK; 0 for none of them.
int positionBytes(DWORD position) {
    switch (position) {
    case D3DFVF_XYZ:
        return 12;
    case D3DFVF_XYZRHW:
        return 16;
    case 0x006: // XYZ with one to five blend weights
    case 0x008:
    case 0x00A:
    case 0x00C:
    case 0x00E:
        return 12 + 4 * int((position - 0x004) / 2);
    default:
        return 0;
    }
}

} // namespace

VertexLayout describeVertexFormat(DWORD fvf) {
    VertexLayout layout;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    const int textureSets = int((fvf & kTextureCountMask) >> kTextureCountShift);
    if (textureSets > 8) {
        return layout;
    }
    const DWORD sizeBits = ((1u << (2 * textureSets)) - 1) << kTextureSizeShift;
    const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | kPointSize | D3DFVF_DIFFUSE |
                        D3DFVF_SPECULAR | kTextureCountMask | sizeBits;
    layout.known = positionBytes(position) > 0 && (fvf & ~known) == 0;
    if (!layout.known) {
        return layout;
    }
    int offset = positionBytes(position);
    if (fvf & D3DFVF_NORMAL) {
        offset += 12;
    }
    if (fvf & kPointSize) {
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        offset += 4;
    }
    static constexpr int kFloatsBySizeCode[4] = {2, 3, 4, 1};
    for (int set = 0; set < textureSets; ++set) {
        offset += 4 * kFloatsBySizeCode[(fvf >> (kTextureSizeShift + 2 * set)) & 3];
    }
    layout.size = offset;
    layout.drawable = position == D3DFVF_XYZ;
    return layout;
}

} // namespace standin::d3d8
