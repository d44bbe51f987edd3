// ole32: apartment initialisation per thread, and the classes it knows by
// program id: the "Say.Tools" server (saytools.cpp), JAWS's automation
// object (jaws_api.cpp) and SAPI's voice (sapi_voice.cpp).
#include <objbase.h>

#include "internal.h"
#include "standin.h"

namespace {
thread_local bool comInitialized = false;

struct RegisteredClass {
  bool (*classId)(const std::u16string& progId, CLSID* classId);
  HRESULT (*create)(REFCLSID classId, REFIID iid, void** object);
};
constexpr RegisteredClass kClasses[] = {
    {standin::detail::SayToolsClassId, standin::detail::CreateSayToolsObject},
    {standin::detail::JawsApiClassId, standin::detail::CreateJawsApiObject},
    {standin::detail::SapiVoiceClassId, standin::detail::CreateSapiVoice},
};
}

// The interface ids as Windows defines them.
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT CoInitialize(LPVOID reserved) {
  (void)reserved;
  if (comInitialized) return S_FALSE;
  comInitialized = true;
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCWSTR progId, LPCLSID classId) {
  if (progId == nullptr || classId == nullptr) return E_INVALIDARG;
  std::u16string name;
  while (*progId != 0) name += *progId++;
  for (const RegisteredClass& registered : kClasses) {
    if (registered.classId(name, classId)) return S_OK;
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!comInitialized) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return E_INVALIDARG;
  if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) == 0) {
    return E_INVALIDARG;
  }
  HRESULT result = REGDB_E_CLASSNOTREG;
  for (const RegisteredClass& registered : kClasses) {
    result = registered.create(classId, iid, object);
    if (result != REGDB_E_CLASSNOTREG) return result;
  }
  return result;
}

namespace standin {
bool ComInitializedOnThisThread() { return comInitialized; }
}  // namespace standin
