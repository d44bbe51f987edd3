// One reference to a COM object, released when it goes out of scope.
#pragma once

template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (object != nullptr) object->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  Interface* Get() const { return object; }
  Interface* operator->() const { return object; }
  // Where a call that hands out a reference stores it; only while empty.
  Interface** Put() { return &object; }
  void** PutVoid() { return reinterpret_cast<void**>(&object); }

 private:
  Interface* object = nullptr;
};
