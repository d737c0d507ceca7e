// IDirect3DVertexBuffer8: vertex memory that belongs to the device that made it.
#pragma once

#include "ref_counted.h"

#include <cstdint>
#include <vector>

namespace standin::d3d8 {

// Owns its vertex bytes and offers them two ways: through the interface's Lock and Unlock, and
// through plain read accessors that don't look at the lock flag.
class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer8> {
  public:
    VertexBuffer(std::uint64_t deviceSerial, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT STDMETHODCALLTYPE Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data,
                                   DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    std::uint64_t deviceSerial() const { return deviceSerial_; }
    bool locked() const { return locked_; }
    const unsigned char* data() const { return bytes_.data(); }
    // The cast loses nothing, since the array's size came in as a UINT.
    UINT length() const { return UINT(bytes_.size()); }

  private:
    std::uint64_t deviceSerial_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
    bool locked_ = false;
    // Sized once by the constructor, so pointers from Lock and data() hold until the buffer is
    // freed.
    std::vector<unsigned char> bytes_;
};

} // namespace standin::d3d8
