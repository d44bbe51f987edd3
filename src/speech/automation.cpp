#include "speech/automation.h"

#include <objbase.h>

#include <array>
#include <atomic>
#include <cstddef>

#include "win/wide_text.h"

namespace {

// JAWS's object lives in a server of its own on some installations, SAPI's
// in a library; either kind will do.
constexpr DWORD kObjectContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

bool LookUpClass(const char* progId, CLSID* classId) {
  return SUCCEEDED(CLSIDFromProgID(ToWide(progId).c_str(), classId));
}

IDispatch* CreateObject(const char* progId) {
  CLSID classId = {};
  if (!LookUpClass(progId, &classId)) return nullptr;
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(classId, nullptr, kObjectContext, IID_IDispatch, reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}

// A kept object is not let go as its thread ends: that would run under the
// system loader's lock, where SAPI waiting for its own audio thread would
// hang. It stays for the whole run, held here where the program can still
// reach it. A thread keeps at most one object of each class, and a speech
// thread ends only with its SpeechOutput.
constexpr std::size_t kMostKeptObjects = 64;
std::array<std::atomic<IDispatch*>, kMostKeptObjects> keptObjects{};

void Keep(IDispatch* made) {
  for (std::atomic<IDispatch*>& slot : keptObjects) {
    IDispatch* empty = nullptr;
    if (slot.compare_exchange_strong(empty, made)) return;
  }
}

void StopKeeping(IDispatch* gone) {
  for (std::atomic<IDispatch*>& slot : keptObjects) {
    IDispatch* expected = gone;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

}  // namespace

bool AutomationClassRegistered(const char* progId) {
  CLSID classId = {};
  return LookUpClass(progId, &classId);
}

TextArgument::TextArgument(const std::string& text) {
  VariantInit(&variant);
  const WideText wide = ToWide(text);
  variant.vt = VT_BSTR;
  variant.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

TextArgument::~TextArgument() { SysFreeString(variant.bstrVal); }

CallOutcome CallMethod(IDispatch* object, const char* method, const VARIANT* arguments, unsigned count) {
  CallOutcome outcome;
  WideText wideMethod = ToWide(method);
  LPOLESTR name = &wideMethod[0];
  outcome.result = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &outcome.id);
  if (FAILED(outcome.result)) return outcome;
  outcome.named = true;

  // IDispatch takes its arguments last first; a shallow copy, the caller
  // keeps owning what they hold.
  constexpr unsigned kMostArguments = 2;
  if (count > kMostArguments) {
    outcome.result = DISP_E_BADPARAMCOUNT;
    return outcome;
  }
  VARIANT reversed[kMostArguments];
  for (unsigned i = 0; i < count; ++i) reversed[i] = arguments[count - 1 - i];
  DISPPARAMS parameters = {};
  parameters.rgvarg = count != 0 ? reversed : nullptr;
  parameters.cArgs = count;
  VARIANT result;
  VariantInit(&result);
  outcome.result =
      object->Invoke(outcome.id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr);
  VariantClear(&result);
  return outcome;
}

IDispatch* KeptObject::Get() {
  if (object == nullptr) {
    object = CreateObject(programId);
    if (object != nullptr) Keep(object);
  }
  return object;
}

// An object kept from an earlier call may have lost its server (the
// reader was restarted meanwhile): a new object gets the call once more.
bool KeptObject::Call(const char* method, const VARIANT* arguments, unsigned count) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool keptFromBefore = object != nullptr;
    IDispatch* current = Get();
    if (current == nullptr) return false;
    if (CallMethod(current, method, arguments, count).Succeeded()) return true;
    Forget();
    if (!keptFromBefore) return false;
  }
  return false;
}

bool KeptObject::CallWithText(const char* method, const std::string& text, const VARIANT* option) {
  const TextArgument argument(text);
  VARIANT arguments[2];
  arguments[0] = argument.Get();
  VariantInit(&arguments[1]);
  if (option != nullptr) arguments[1] = *option;
  return Call(method, arguments, option != nullptr ? 2 : 1);
}

void KeptObject::Forget() {
  StopKeeping(object);
  object->Release();
  object = nullptr;
}
