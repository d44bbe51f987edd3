// Host stand-in for OLE automation (oleaut32): BSTR, VARIANT, IDispatch.
#ifndef TALLYVOX_STANDIN_OLEAUTO_H
#define TALLYVOX_STANDIN_OLEAUTO_H

#include <windows.h>
#include <objbase.h>

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// A length-prefixed wide string owned by the system's allocator.
typedef OLECHAR* BSTR;
typedef LONG DISPID;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

#define VT_EMPTY 0
#define VT_I4 3
#define VT_BSTR 8
#define VT_BOOL 11

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
  };
};
typedef VARIANT VARIANTARG;

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO;

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPID_PROPERTYPUT (-3)

// Late binding: members looked up by name and called by id.
struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                                  DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                           DISPPARAMS* parameters, VARIANT* result,
                                           EXCEPINFO* exception, UINT* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

extern const IID IID_IDispatch;

// A new BSTR holding length characters of text (or zeros when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
// The number of characters of a BSTR; 0 for null.
UINT SysStringLen(BSTR text);
// Makes a VARIANT empty (VT_EMPTY) without freeing anything.
void VariantInit(VARIANTARG* variant);
// Frees what a VARIANT holds and makes it empty.
HRESULT VariantClear(VARIANTARG* variant);

#endif
