// Vertex buffers: locking a byte range, description, and the way back to the owning device.
#include "vertex_buffer.h"

#include "device.h"
#include "faults.h"

namespace standin::d3d8 {

// Keeps vertices in a byte array and lends out pointers into it between Lock and Unlock, which
// must alternate. Format, usage and pool are stored as given and simply reported back by GetDesc.
VertexBuffer::VertexBuffer(std::uint64_t deviceSerial, UINT length, DWORD usage, DWORD fvf,
                           D3DPOOL pool)
    : deviceSerial_(deviceSerial), usage_(usage), fvf_(fvf), pool_(pool), bytes_(length) {}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = findDevice(deviceSerial_);
    if (!*device) {
        return D3DERR_INVALIDCALL; // the device is gone
    }
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD) {
    // Added in 64 bits because a 32-bit sum could wrap: offset 16 with size 4294967280 would come
    // to 0 and pass the range check.
    const std::uint64_t end = std::uint64_t{offsetToLock} + sizeToLock;
    if (!data || locked_ || offsetToLock > bytes_.size() || end > bytes_.size()) {
        return D3DERR_INVALIDCALL;
    }
    // Asked after the arguments are checked and before anything changes, so an injected failure
    // leaves the buffer unlocked and the caller's pointer untouched.
    if (faultInjected(Fault::LockVertexBuffer)) {
        return D3DERR_INVALIDCALL;
    }
    *data = bytes_.data() + offsetToLock; // a size of 0 locks to the end
    locked_ = true;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = length();
    desc->FVF = fvf_;
    return D3D_OK;
}

} // namespace standin::d3d8
