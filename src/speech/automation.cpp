#include "speech/automation.h"

#include <objbase.h>

#include "win/com_ref.h"
#include "win/wide_text.h"

namespace {

// JAWS's object lives in a server of its own on some installations, SAPI's
// in a library; either kind will do.
constexpr DWORD kObjectContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

bool LookUpClass(const char* progId, CLSID* classId) {
  return SUCCEEDED(CLSIDFromProgID(ToWide(progId).c_str(), classId));
}

}  // namespace

bool AutomationClassRegistered(const char* progId) {
  CLSID classId = {};
  return LookUpClass(progId, &classId);
}

IDispatch* CreateAutomationObject(const char* progId) {
  CLSID classId = {};
  if (!LookUpClass(progId, &classId)) return nullptr;
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(classId, nullptr, kObjectContext, IID_IDispatch, reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}

bool CallWithText(IDispatch* object, const char* method, const std::string& text, const VARIANT* option) {
  WideText wideMethod = ToWide(method);
  LPOLESTR name = &wideMethod[0];
  DISPID id = 0;
  if (FAILED(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return false;

  const WideText wideText = ToWide(text);
  BSTR bstr = SysAllocStringLen(wideText.data(), static_cast<UINT>(wideText.size()));
  if (bstr == nullptr) return false;
  // IDispatch takes its arguments last first.
  VARIANT arguments[2];
  VariantInit(&arguments[0]);
  VariantInit(&arguments[1]);
  const UINT count = option != nullptr ? 2 : 1;
  if (option != nullptr) arguments[0] = *option;
  arguments[count - 1].vt = VT_BSTR;
  arguments[count - 1].bstrVal = bstr;

  DISPPARAMS parameters = {};
  parameters.rgvarg = arguments;
  parameters.cArgs = count;
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr =
      object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr);
  VariantClear(&result);
  SysFreeString(bstr);
  return SUCCEEDED(hr);
}

bool CallOnce(const char* progId, const char* method, const std::string& text, const VARIANT* option) {
  ComRef<IDispatch> object;
  *object.Put() = CreateAutomationObject(progId);
  return object.Get() != nullptr && CallWithText(object.Get(), method, text, option);
}
