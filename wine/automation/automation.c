/* automation.dll: JAWS's automation object "FreedomSci.JawsApi" and SAPI's
   voice "SAPI.SpVoice" for running the program under wine64, one in-process
   COM server with both classes. What they are asked to speak or run goes to
   the scenario runner's trace as the host stand-in writes it. Whether each
   is there is the runner's doing: it registers or removes the program ids
   (the scenario's jaws-api and sapi commands) and keeps the state under the
   settings "JawsApi" and "Sapi", which a voice made earlier also obeys. */
#define COBJMACROS
#include <windows.h>
#include <oleauto.h>

#include <stdio.h>
#include <stdlib.h>

#include "com_server.h"
#include "rig_channel.h"

/* {CCE5B1E5-B2ED-45D5-B09F-8EC54B75ABF4}, the host stand-in's. */
static const CLSID CLSID_JawsApi = {0xCCE5B1E5, 0xB2ED, 0x45D5, {0xB0, 0x9F, 0x8E, 0xC5, 0x4B, 0x75, 0xAB, 0xF4}};
/* {5A17C0DE-5A91-4E5A-951D-537056566F63}: not SAPI's own class, which Wine
   registers for its partial voice. */
static const CLSID CLSID_SpVoice = {0x5A17C0DE, 0x5A91, 0x4E5A, {0x95, 0x1D, 0x53, 0x70, 0x56, 0x56, 0x6F, 0x63}};

typedef struct {
  const WCHAR* name;
  DISPID id;
  UINT argumentCount;
} Member;

/* arguments[0] is the first argument. */
typedef HRESULT (*CallFunction)(DISPID id, const VARIANT* arguments);

typedef struct {
  const Member* members;
  size_t memberCount;
  CallFunction call;
} ClassInfo;

typedef struct {
  ServerObject base;
  const ClassInfo* info;
} AutomationObject;

static char* QuotedBstr(BSTR text) {
  const UINT length = SysStringLen(text);
  WCHAR* copy = malloc((length + 1) * sizeof(WCHAR));
  if (length) memcpy(copy, text, length * sizeof(WCHAR));
  copy[length] = 0;
  char* quoted = RigQuoteWide(copy);
  free(copy);
  return quoted;
}

static void TraceCall(const char* before, BSTR text, const char* after) {
  char* quoted = QuotedBstr(text);
  char* line = RigJoin(before, quoted, after, NULL);
  RigTrace(line);
  free(line);
  free(quoted);
}

/* --- JAWS ------------------------------------------------------------------ */

enum { JAWS_SAY_STRING = 1, JAWS_RUN_SCRIPT, JAWS_STOP_SPEECH, JAWS_RUN_FUNCTION };
static const Member jawsMembers[] = {{L"SayString", JAWS_SAY_STRING, 2},
                                     {L"RunScript", JAWS_RUN_SCRIPT, 1},
                                     {L"StopSpeech", JAWS_STOP_SPEECH, 0},
                                     {L"RunFunction", JAWS_RUN_FUNCTION, 1}};

static HRESULT JawsCall(DISPID id, const VARIANT* arguments) {
  if (id == JAWS_STOP_SPEECH) {
    RigTrace("jaws-api stop");
    return S_OK;
  }
  if (V_VT(&arguments[0]) != VT_BSTR) return DISP_E_TYPEMISMATCH;
  if (id == JAWS_RUN_SCRIPT || id == JAWS_RUN_FUNCTION) {
    TraceCall(id == JAWS_RUN_SCRIPT ? "jaws-api script " : "jaws-api function ", V_BSTR(&arguments[0]), NULL);
    return S_OK;
  }
  /* Only VARIANT_TRUE and VARIANT_FALSE, as the host stand-in takes them. */
  if (V_VT(&arguments[1]) != VT_BOOL) return DISP_E_TYPEMISMATCH;
  const VARIANT_BOOL flush = V_BOOL(&arguments[1]);
  if (flush != VARIANT_TRUE && flush != VARIANT_FALSE) return DISP_E_TYPEMISMATCH;
  TraceCall("jaws-api say ", V_BSTR(&arguments[0]), flush ? " 1" : " 0");
  return S_OK;
}

static const ClassInfo jawsClass = {jawsMembers, sizeof jawsMembers / sizeof jawsMembers[0], JawsCall};

/* --- SAPI ------------------------------------------------------------------ */

enum { SAPI_SPEAK = 12 };
static const Member sapiMembers[] = {{L"Speak", SAPI_SPEAK, 2}};
/* Every flag SpeechVoiceSpeakFlags defines. */
#define KNOWN_SPEAK_FLAGS 0x7F

static HRESULT SapiCall(DISPID id, const VARIANT* arguments) {
  (void)id;
  if (V_VT(&arguments[0]) != VT_BSTR || V_VT(&arguments[1]) != VT_I4) return DISP_E_TYPEMISMATCH;
  if (V_I4(&arguments[1]) & ~KNOWN_SPEAK_FLAGS) return E_INVALIDARG;
  if (!RigSetting("Sapi", 0)) return E_FAIL;
  char flags[16];
  snprintf(flags, sizeof flags, " %ld", (long)V_I4(&arguments[1]));
  TraceCall("sapi speak ", V_BSTR(&arguments[0]), flags);
  return S_OK;
}

static const ClassInfo sapiClass = {sapiMembers, sizeof sapiMembers / sizeof sapiMembers[0], SapiCall};

/* --- IDispatch --------------------------------------------------------------- */

static AutomationObject* Impl(IDispatch* self) { return (AutomationObject*)self; }

static HRESULT WINAPI QueryInterface(IDispatch* self, REFIID iid, void** object) {
  return ServerHandOut(self, iid, object, TRUE);
}

static const Member* MemberById(const ClassInfo* info, DISPID id) {
  for (size_t m = 0; m < info->memberCount; ++m) {
    if (info->members[m].id == id) return &info->members[m];
  }
  return NULL;
}

static HRESULT WINAPI GetIDsOfNames(IDispatch* self, REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                    DISPID* ids) {
  (void)locale;
  if (!IsEqualIID(iid, &IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const ClassInfo* info = Impl(self)->info;
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    for (size_t m = 0; m < info->memberCount; ++m) {
      if (lstrcmpiW(names[i], info->members[m].name) == 0) ids[i] = info->members[m].id;
    }
    if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

static HRESULT WINAPI Invoke(IDispatch* self, DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                             VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  (void)locale;
  (void)exception;
  (void)argumentError;
  if (!IsEqualIID(iid, &IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const ClassInfo* info = Impl(self)->info;
  const Member* member = MemberById(info, id);
  if (!member || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (!parameters || parameters->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (parameters->cArgs != member->argumentCount) return DISP_E_BADPARAMCOUNT;
  /* IDispatch carries the arguments last first. */
  VARIANT arguments[4];
  for (UINT i = 0; i < parameters->cArgs && i < 4; ++i) arguments[i] = parameters->rgvarg[parameters->cArgs - 1 - i];
  const HRESULT outcome = info->call(id, arguments);
  if (result) VariantInit(result);
  return outcome;
}

static IDispatchVtbl objectVtbl = {QueryInterface, ServerAddRef, ServerRelease, ServerGetTypeInfoCount,
                                   ServerGetTypeInfo, GetIDsOfNames, Invoke};

/* --- class factories ---------------------------------------------------------- */

typedef struct {
  IClassFactory iface;
  const ClassInfo* info;
} Factory;

static HRESULT WINAPI CreateInstance(IClassFactory* self, IUnknown* outer, REFIID iid, void** object) {
  *object = NULL;
  if (outer) return CLASS_E_NOAGGREGATION;
  AutomationObject* created = calloc(1, sizeof *created);
  created->base.iface.lpVtbl = &objectVtbl;
  created->base.references = 1;
  created->info = ((Factory*)self)->info;
  const HRESULT result = QueryInterface(&created->base.iface, iid, object);
  ServerRelease(&created->base.iface);
  return result;
}

static IClassFactoryVtbl factoryVtbl = {ServerFactoryQueryInterface, ServerFactoryAddRef, ServerFactoryRelease,
                                        CreateInstance, ServerFactoryLockServer};
static Factory jawsFactory = {{&factoryVtbl}, &jawsClass};
static Factory sapiFactory = {{&factoryVtbl}, &sapiClass};

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
  *object = NULL;
  if (IsEqualCLSID(classId, &CLSID_JawsApi)) return ServerFactoryQueryInterface(&jawsFactory.iface, iid, object);
  if (IsEqualCLSID(classId, &CLSID_SpVoice)) return ServerFactoryQueryInterface(&sapiFactory.iface, iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }
