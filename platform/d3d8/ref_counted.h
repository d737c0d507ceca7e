// IUnknown's reference counting for the stand-in's objects: each starts with one reference and
// frees itself when the last one is released.
#pragma once

#include "counters.h"

#include <d3d8.h>

namespace standin::d3d8 {

template <class Interface> class RefCounted : public Interface {
  public:
    RefCounted() { countObjectCreated(); }
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() { countObjectFreed(); }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  private:
    ULONG references_ = 1;
};

// Replaces what `slot` holds by `object`, keeping one reference on whatever it holds.
template <class T> void hold(T*& slot, T* object) {
    if (object) {
        object->AddRef();
    }
    if (slot) {
        slot->Release();
    }
    slot = object;
}

} // namespace standin::d3d8
