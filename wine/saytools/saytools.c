/* saytools.dll: the "Say.Tools" automation server for running the program
   under wine64, an in-process COM server with the methods "WESay" and
   "SAPISay". What it is asked to speak goes to the scenario runner's trace;
   how it behaves follows the runner's setting "SayTools" (the scenario's
   saytools command): 0 ok, 2 uncreatable, 3 no IDispatch, 4 member names
   unknown, 5 every call fails. "Not registered" (1) is the runner's doing:
   it removes the program id. */
#define COBJMACROS
#include <windows.h>
#include <oleauto.h>

#include <stdlib.h>

#include "com_server.h"
#include "rig_channel.h"

enum { STATE_OK = 0, STATE_MISSING = 1, STATE_UNCREATABLE = 2, STATE_NO_DISPATCH = 3, STATE_UNKNOWN_NAME = 4,
       STATE_FAILS = 5 };

/* {5A17C0DE-7A11-4E5A-951D-536179546F6F} */
static const CLSID CLSID_SayTools = {0x5A17C0DE, 0x7A11, 0x4E5A, {0x95, 0x1D, 0x53, 0x61, 0x79, 0x54, 0x6F, 0x6F}};

static DWORD State(void) { return RigSetting("SayTools", STATE_OK); }


static const struct {
  const WCHAR* name;
  const char* narrow;
  DISPID id;
} members[] = {{L"WESay", "WESay", 1}, {L"SAPISay", "SAPISay", 2}};

static HRESULT WINAPI QueryInterface(IDispatch* self, REFIID iid, void** object) {
  return ServerHandOut(self, iid, object, State() != STATE_NO_DISPATCH);
}

static HRESULT WINAPI GetIDsOfNames(IDispatch* self, REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                    DISPID* ids) {
  (void)self;
  (void)locale;
  if (!IsEqualIID(iid, &IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (State() != STATE_UNKNOWN_NAME) {
      for (size_t m = 0; m < sizeof members / sizeof members[0]; ++m) {
        if (lstrcmpiW(names[i], members[m].name) == 0) ids[i] = members[m].id;
      }
    }
    if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

static HRESULT WINAPI Invoke(IDispatch* self, DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                             VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  RigReaderDelay();
  (void)self;
  (void)locale;
  (void)exception;
  (void)argumentError;
  if (!IsEqualIID(iid, &IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const char* method = NULL;
  for (size_t m = 0; m < sizeof members / sizeof members[0]; ++m) {
    if (members[m].id == id) method = members[m].narrow;
  }
  if (!method || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (!parameters || parameters->cNamedArgs != 0 || parameters->cArgs != 1) return DISP_E_BADPARAMCOUNT;
  if (V_VT(&parameters->rgvarg[0]) != VT_BSTR) return DISP_E_TYPEMISMATCH;
  if (State() == STATE_FAILS) return E_FAIL;
  const BSTR text = V_BSTR(&parameters->rgvarg[0]);
  /* The whole BSTR, by its length. */
  const UINT length = SysStringLen(text);
  WCHAR* copy = malloc((length + 1) * sizeof(WCHAR));
  if (length) memcpy(copy, text, length * sizeof(WCHAR));
  copy[length] = 0;
  char* quoted = RigQuoteWide(copy);
  char* line = RigJoin("saytools ", method, " ", quoted);
  RigTrace(line);
  free(line);
  free(quoted);
  free(copy);
  if (result) VariantInit(result);
  return S_OK;
}

static IDispatchVtbl sayToolsVtbl = {QueryInterface, ServerAddRef, ServerRelease, ServerGetTypeInfoCount,
                                     ServerGetTypeInfo, GetIDsOfNames, Invoke};

static HRESULT WINAPI CreateInstance(IClassFactory* self, IUnknown* outer, REFIID iid, void** object) {
  (void)self;
  *object = NULL;
  if (outer) return CLASS_E_NOAGGREGATION;
  ServerObject* created = calloc(1, sizeof *created);
  created->iface.lpVtbl = &sayToolsVtbl;
  created->references = 1;
  const HRESULT result = QueryInterface(&created->iface, iid, object);
  ServerRelease(&created->iface);
  return result;
}

static IClassFactoryVtbl factoryVtbl = {ServerFactoryQueryInterface, ServerFactoryAddRef, ServerFactoryRelease,
                                        CreateInstance, ServerFactoryLockServer};
static IClassFactory factory = {&factoryVtbl};

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
  *object = NULL;
  if (!IsEqualCLSID(classId, &CLSID_SayTools) || State() == STATE_UNCREATABLE) return CLASS_E_CLASSNOTAVAILABLE;
  return ServerFactoryQueryInterface(&factory, iid, object);
}

HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }
