/* What the stand-in COM servers loaded into the program under Wine
   (saytools.dll, automation.dll) share: objects that begin with their
   IDispatch and a reference count, no type information, and class
   factories that live as long as their DLL. */
#ifndef TVX_COM_SERVER_H
#define TVX_COM_SERVER_H

#include <windows.h>
#include <oleauto.h>

/* Every object's struct begins with this; it is freed with free(). */
typedef struct {
  IDispatch iface;
  LONG references;
} ServerObject;

/* Hands the object out as IUnknown, and as IDispatch when dispatch is TRUE. */
HRESULT ServerHandOut(IDispatch* self, REFIID iid, void** object, BOOL dispatch);
ULONG WINAPI ServerAddRef(IDispatch* self);
ULONG WINAPI ServerRelease(IDispatch* self);
HRESULT WINAPI ServerGetTypeInfoCount(IDispatch* self, UINT* count);
HRESULT WINAPI ServerGetTypeInfo(IDispatch* self, UINT index, LCID locale, ITypeInfo** info);

HRESULT WINAPI ServerFactoryQueryInterface(IClassFactory* self, REFIID iid, void** object);
ULONG WINAPI ServerFactoryAddRef(IClassFactory* self);
ULONG WINAPI ServerFactoryRelease(IClassFactory* self);
HRESULT WINAPI ServerFactoryLockServer(IClassFactory* self, BOOL lock);

#endif
