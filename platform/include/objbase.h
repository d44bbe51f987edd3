// Host stand-in for COM (ole32): apartments, objects, streams.
#ifndef TALLYVOX_STANDIN_OBJBASE_H
#define TALLYVOX_STANDIN_OBJBASE_H

#include <windows.h>

// Every COM object. The destructors of interfaces are protected: an object
// goes away through Release, never through delete.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;
};

// A stream that can be read from front to back.
struct ISequentialStream : IUnknown {
  // Copies up to size bytes; *read tells how many (0 at the end).
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
 protected:
  ~IStream() = default;
};

struct IMalloc;

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define STGM_READ 0x00000000L

// Single-threaded apartment; S_OK the first time on a thread, S_FALSE after.
HRESULT CoInitialize(LPVOID reserved);
// The class id registered for a program id such as "Say.Tools".
HRESULT CLSIDFromProgID(LPCWSTR progId, LPCLSID classId);
// A new object of the class, asking for iid; needs COM on the calling thread.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

#endif
