// The reference counting that every COM object of the stand-in shares.
#pragma once

#include <objbase.h>

#include <atomic>
#include <initializer_list>

// An object implementing Interface, created with one reference and deleted
// when the last is released.
template <typename Interface>
class ComObject : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }

  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

  // Hands this object out as Interface when iid is one of ids.
  HRESULT HandOut(REFIID iid, void** object, std::initializer_list<const IID*> ids) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    for (const IID* id : ids) {
      if (iid != *id) continue;
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> references{1};
};
