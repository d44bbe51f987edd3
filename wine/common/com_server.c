#define COBJMACROS
#include "com_server.h"

#include <stdlib.h>

HRESULT ServerHandOut(IDispatch* self, REFIID iid, void** object, BOOL dispatch) {
  if (!object) return E_POINTER;
  *object = NULL;
  if (!IsEqualIID(iid, &IID_IUnknown) && !(dispatch && IsEqualIID(iid, &IID_IDispatch))) return E_NOINTERFACE;
  *object = self;
  IDispatch_AddRef(self);
  return S_OK;
}

ULONG WINAPI ServerAddRef(IDispatch* self) { return (ULONG)InterlockedIncrement(&((ServerObject*)self)->references); }

ULONG WINAPI ServerRelease(IDispatch* self) {
  const LONG left = InterlockedDecrement(&((ServerObject*)self)->references);
  if (left == 0) free(self);
  return (ULONG)left;
}

HRESULT WINAPI ServerGetTypeInfoCount(IDispatch* self, UINT* count) {
  (void)self;
  *count = 0;
  return S_OK;
}

HRESULT WINAPI ServerGetTypeInfo(IDispatch* self, UINT index, LCID locale, ITypeInfo** info) {
  (void)self;
  (void)index;
  (void)locale;
  *info = NULL;
  return E_NOTIMPL;
}

HRESULT WINAPI ServerFactoryQueryInterface(IClassFactory* self, REFIID iid, void** object) {
  if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IClassFactory)) {
    *object = self;
    return S_OK;
  }
  *object = NULL;
  return E_NOINTERFACE;
}

/* A factory is a static object of its DLL. */
ULONG WINAPI ServerFactoryAddRef(IClassFactory* self) {
  (void)self;
  return 2;
}

ULONG WINAPI ServerFactoryRelease(IClassFactory* self) {
  (void)self;
  return 1;
}

HRESULT WINAPI ServerFactoryLockServer(IClassFactory* self, BOOL lock) {
  (void)self;
  (void)lock;
  return S_OK;
}
