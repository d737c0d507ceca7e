// The device's drawing side: render states, transforms, the vertex stream, the scene brackets,
// Clear and DrawPrimitive, which hand the work to the pixel pipeline.
#include "device.h"

#include "vertex_buffer.h"
#include "vertex_format.h"
#include "raster/clear.h"

#include <cstring>

namespace standin::d3d8 {
namespace {

constexpr DWORD kFillSolid = 3;
constexpr DWORD kShadeGouraud = 2;
constexpr DWORD kBlack = 0x00000000;

// Copies the elements in memory order without transposing, so the row-vector layout of D3DMATRIX
// carries over to the pipeline's matrix.
raster::Matrix toMatrix(const D3DMATRIX& matrix) {
    raster::Matrix result;
    std::memcpy(result.m, matrix.m, sizeof result.m);
    return result;
}

D3DMATRIX identity() {
    D3DMATRIX matrix{};
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1;
    return matrix;
}

// Values are not checked when the state is set, so D3DCMP_ALWAYS and any unknown number both end
// up at the default, Always.
raster::CompareFunction compareFunction(DWORD value) {
    switch (value) {
    case D3DCMP_NEVER:
        return raster::CompareFunction::Never;
    case D3DCMP_LESS:
        return raster::CompareFunction::Less;
    case D3DCMP_EQUAL:
        return raster::CompareFunction::Equal;
    case D3DCMP_LESSEQUAL:
        return raster::CompareFunction::LessEqual;
    case D3DCMP_GREATER:
        return raster::CompareFunction::Greater;
    case D3DCMP_NOTEQUAL:
        return raster::CompareFunction::NotEqual;
    case D3DCMP_GREATEREQUAL:
        return raster::CompareFunction::GreaterEqual;
    default:
        return raster::CompareFunction::Always;
    }
}

// D3DCULL_CCW, which is also the initial state, and unknown values share the default branch.
raster::CullMode cullMode(DWORD value) {
    switch (value) {
    case D3DCULL_NONE:
        return raster::CullMode::None;
    case D3DCULL_CW:
        return raster::CullMode::Clockwise;
    default:
        return raster::CullMode::CounterClockwise;
    }
}

// Writes `topology` only when it returns true; the caller must not read it otherwise.
bool topologyOf(D3DPRIMITIVETYPE type, raster::Topology& topology) {
    switch (type) {
    case D3DPT_TRIANGLELIST:
        topology = raster::Topology::TriangleList;
        return true;
    case D3DPT_TRIANGLESTRIP:
        topology = raster::Topology::TriangleStrip;
        return true;
    case D3DPT_TRIANGLEFAN:
        topology = raster::Topology::TriangleFan;
        return true;
    default:
        return false; // points and lines are not drawn by the stand-in
    }
}

} // namespace

// Run by the constructor and by Reset, each time after setup_ is in place. It does not touch the
// bound stream, which Reset releases itself.
void Device::resetState() {
    // Everything is zeroed first, so the assignments below need list only the states whose default
    // is not zero.
    std::memset(renderStates_, 0, sizeof renderStates_);
    renderStates_[D3DRS_ZENABLE] = setup_.hasDepth ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates_[D3DRS_FILLMODE] = kFillSolid;
    renderStates_[D3DRS_SHADEMODE] = kShadeGouraud;
    renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    // Lighting starts switched on, so a program that wants its vertex colours must turn it off;
    // DrawPrimitive draws lit vertices black.
    renderStates_[D3DRS_LIGHTING] = TRUE;
    world_ = view_ = projection_ = identity();
    vertexShader_ = 0;
    // A fresh or reset device is outside a scene, so BeginScene is needed before the first draw.
    inScene_ = false;
}

// Built anew for each draw from the raw state values, so SetRenderState has nothing to keep in
// step.
raster::DrawState Device::drawState() const {
    raster::DrawState state;
    // Both conditions are needed: the program may switch the depth test on for a device made
    // without a depth buffer. Any value other than D3DZB_FALSE counts as on.
    state.depthTest = renderStates_[D3DRS_ZENABLE] != D3DZB_FALSE && setup_.hasDepth;
    state.depthWrite = renderStates_[D3DRS_ZWRITEENABLE] != FALSE;
    state.depthFunction = compareFunction(renderStates_[D3DRS_ZFUNC]);
    state.cullMode = cullMode(renderStates_[D3DRS_CULLMODE]);
    return state;
}

// Gives null for every transform but these three, such as the texture transforms, and SetTransform
// and GetTransform turn that into an invalid call.
D3DMATRIX* Device::transformSlot(D3DTRANSFORMSTATETYPE state) {
    if (state == D3DTS_WORLD) {
        return &world_;
    }
    if (state == D3DTS_VIEW) {
        return &view_;
    }
    return state == D3DTS_PROJECTION ? &projection_ : nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = transformSlot(state);
    if (!slot || !matrix) {
        return D3DERR_INVALIDCALL;
    }
    *slot = *matrix;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = transformSlot(state);
    if (!slot || !matrix) {
        return D3DERR_INVALIDCALL;
    }
    *matrix = *slot;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The cast to an unsigned type makes one comparison enough to keep the index inside the array,
    // whatever number the program passes.
    if (DWORD(state) >= kRenderStateCount) {
        return D3DERR_INVALIDCALL;
    }
    // States that the drawing code does not use are stored too, so GetRenderState returns what was
    // set.
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (DWORD(state) >= kRenderStateCount || !value) {
        return D3DERR_INVALIDCALL;
    }
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
    // The handle is a vertex format code and is accepted unchecked. DrawPrimitive decodes it, so
    // an unsuitable one shows up only as a failed draw.
    vertexShader_ = handle;
    return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
    if (!handle) {
        return D3DERR_INVALIDCALL;
    }
    *handle = vertexShader_;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData,
                                UINT stride) {
    if (streamNumber != 0) {
        return D3DERR_INVALIDCALL; // the stand-in draws from stream 0 only
    }
    // Every vertex buffer the program can hold is one of the stand-in's own.
    hold(stream_, static_cast<VertexBuffer*>(streamData));
    // The stride is only noted here and compared with the vertex size at draw time, so
    // SetStreamSource and SetVertexShader may be called in either order. A null buffer unbinds the
    // stream.
    streamStride_ = stride;
    return D3D_OK;
}

// Scenes do not nest: a second BeginScene without an EndScene fails, as does an EndScene without a
// scene. While one is open, Present and Reset are refused.
HRESULT Device::BeginScene() {
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD) {
    if (lost()) {
        return D3D_OK; // a lost device draws nothing, and says nothing of it
    }
    // Unknown flags, depth or stencil flags for a buffer the device lacks, and a count without
    // rectangles are all refused before any pixel changes.
    if ((flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 ||
        ((flags & D3DCLEAR_ZBUFFER) && !setup_.hasDepth) ||
        ((flags & D3DCLEAR_STENCIL) && !setup_.hasStencil) || (count > 0 && !rects)) {
        return D3DERR_INVALIDCALL;
    }
    const raster::Rect whole = target_->bounds();
    const std::uint16_t depth = raster::depthValue(z);
    // A count of 0 means the whole target, handled as one pass of the same loop; `rects` is then
    // not read, even if it is not null.
    for (DWORD i = 0; i < (count == 0 ? 1 : count); ++i) {
        const raster::Rect area =
            count == 0 ? whole : raster::Rect{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
        if (flags & D3DCLEAR_TARGET) {
            raster::clearColor(*target_, area, color & 0x00FFFFFF); // the buffer has no alpha
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            raster::clearDepth(*target_, area, depth);
        }
        // Stencil has no storage here: nothing the program can read depends on it.
    }
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                              UINT primitiveCount) {
    // Tested before the arguments, so on a lost device even an invalid draw reports success.
    if (lost()) {
        return D3D_OK;
    }
    raster::Topology topology;
    // A buffer made by another device is recognised by its serial and refused, as is one that is
    // still locked. topologyOf runs here and fills in `topology` for the rest of the method.
    if (!inScene_ || !topologyOf(primitiveType, topology) || primitiveCount == 0 || !stream_ ||
        stream_->deviceSerial() != serial_ || stream_->locked()) {
        return D3DERR_INVALIDCALL;
    }
    const VertexLayout layout = describeVertexFormat(vertexShader_);
    // The stride must equal the size of the vertex format exactly; padding between vertices is not
    // supported.
    if (!layout.drawable || streamStride_ != UINT(layout.size)) {
        return D3DERR_INVALIDCALL;
    }
    // Only whole vertices count: a 100-byte buffer with a stride of 16 holds 6, and the last 4
    // bytes are ignored.
    const std::uint64_t available = stream_->length() / streamStride_;
    // A list needs 3 vertices per triangle, a strip or fan 2 more than its triangles. With 6
    // available, a list of 2 fits from vertex 0 but not from 1, which needs 7; a strip of 4 fits
    // from 0. The sum is in 64 bits because 3 x 0x60000000 would wrap to a small number in 32.
    const std::uint64_t needed =
        std::uint64_t{startVertex} + (topology == raster::Topology::TriangleList
                                          ? 3 * std::uint64_t{primitiveCount}
                                          : std::uint64_t{primitiveCount} + 2);
    if (needed > available) {
        return D3DERR_INVALIDCALL;
    }

    raster::VertexStream stream;
    stream.data = stream_->data();
    stream.stride = int(streamStride_);
    // The count covers the whole buffer and not just this draw, since startVertex is passed on
    // separately and indexes from the buffer's start.
    stream.count = int(available);
    if (renderStates_[D3DRS_LIGHTING]) {
        stream.constantColor = kBlack; // no material and no lights: lit vertices are black
    } else {
        stream.colorOffset = layout.diffuseOffset; // without a diffuse colour: white
    }
    // Vertices go through world, then view, then projection. The product is formed at each draw,
    // so a changed transform takes effect with the next one.
    const raster::Matrix transform = raster::multiply(
        raster::multiply(toMatrix(world_), toMatrix(view_)), toMatrix(projection_));
    pipeline_.draw(*target_, drawState(), transform, stream, topology, int(startVertex),
                   int(primitiveCount));
    return D3D_OK;
}

} // namespace standin::d3d8
