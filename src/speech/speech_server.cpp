#include "speech/speech_server.h"

#include <objbase.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "win/com_ref.h"
#include "win/wide_text.h"
#include "speech/speech_output.h"

namespace {

// The kinds of failure the bridge reports. Where the server is broken, or
// missing while SAPI's voice cannot speak either, every message that takes
// this route fails the same way, and the speech thread waits on each box
// until it is closed, with all speech behind it: so each kind is shown once
// per run, and later ones stay silent.
enum class ServerFailure { NoClassId, NotCreatable, NoDispatch, NullDispatch, UnknownName, CallFailed, Count };

std::array<std::atomic<bool>, static_cast<std::size_t>(ServerFailure::Count)> shownFailures{};

void ShowOnce(ServerFailure failure, const char* text, const char* caption) {
  if (shownFailures[static_cast<std::size_t>(failure)].exchange(true)) return;
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// An HRESULT or DISPID as printf's %08lx shows it: its 32 bits.
unsigned long Bits(LONG value) { return static_cast<unsigned long>(static_cast<std::uint32_t>(value)); }

// Owns a BSTR.
class Bstr {
 public:
  explicit Bstr(const WideText& text) : bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(bstr); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return bstr; }

 private:
  BSTR bstr;
};

constexpr const char* kServerProgId = "Say.Tools";
constexpr DWORD kServerContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

}  // namespace

bool SpeechServerRegistered() {
  CLSID classId = {};
  return SUCCEEDED(CLSIDFromProgID(ToWide(kServerProgId).c_str(), &classId));
}

void ForgetShownServerFailures() {
  for (std::atomic<bool>& shown : shownFailures) shown.store(false);
}

void SayThroughServer(const std::string& text, const std::string& method) {
  CLSID classId = {};
  if (FAILED(CLSIDFromProgID(ToWide(kServerProgId).c_str(), &classId))) {
    ShowOnce(ServerFailure::NoClassId, "CLSIDFromProgID() failed", "Error");
    return;
  }
  ComRef<IUnknown> server;
  if (FAILED(CoCreateInstance(classId, nullptr, kServerContext, IID_IUnknown, server.PutVoid()))) {
    ShowOnce(ServerFailure::NotCreatable, "SayTools not registered properly", "Error");
    return;
  }
  ComRef<IDispatch> dispatch;
  if (FAILED(server->QueryInterface(IID_IDispatch, dispatch.PutVoid()))) {
    ShowOnce(ServerFailure::NoDispatch, "Unable to obtain IDispatch pointer.", "Error");
    return;
  }
  const Bstr wideText(ToWide(text));
  const Bstr wideMethod(ToWide(method));
  VARIANT result;
  VariantInit(&result);
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = wideText.Get();
  AutoWrap(DISPATCH_METHOD, &result, dispatch.Get(), wideMethod.Get(), 1, argument);
  // Whatever the server returned belongs to us; the argument's BSTR is freed with wideText.
  VariantClear(&result);
}

HRESULT AutoWrap(WORD kind, VARIANT* result, IDispatch* dispatch, LPOLESTR name, int count, ...) {
  if (dispatch == nullptr) {
    ShowOnce(ServerFailure::NullDispatch, "NULL IDispatch passed to AutoWrap()", "Error");
    return E_POINTER;
  }
  std::size_t nameLength = 0;
  while (name != nullptr && name[nameLength] != 0) ++nameLength;
  const std::string narrowName = ToNarrow(name, nameLength);
  char message[200];

  DISPID id = 0;
  HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    std::snprintf(message, sizeof message, "IDispatch::GetIDsOfNames(\"%s\") failed w/err0x%08lx",
                  narrowName.c_str(), Bits(hr));
    ShowOnce(ServerFailure::UnknownName, message, "AutoWrap 1()");
    return hr;
  }

  // A shallow copy: the caller keeps owning what the arguments hold.
  std::vector<VARIANT> arguments(count > 0 ? static_cast<std::size_t>(count) : 0);
  va_list list;
  va_start(list, count);
  for (VARIANT& argument : arguments) argument = va_arg(list, VARIANT);
  va_end(list);

  DISPID namedArgument = DISPID_PROPERTYPUT;
  DISPPARAMS parameters = {};
  parameters.rgvarg = arguments.empty() ? nullptr : arguments.data();
  parameters.cArgs = static_cast<UINT>(arguments.size());
  if ((kind & DISPATCH_PROPERTYPUT) != 0) {
    parameters.cNamedArgs = 1;
    parameters.rgdispidNamedArgs = &namedArgument;
  }

  hr = dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, kind, &parameters, result, nullptr, nullptr);
  if (FAILED(hr)) {
    std::snprintf(message, sizeof message, "IDispatch::Invoke(\"%s\"=%08lx) failed w/err 0x%08lx",
                  narrowName.c_str(), Bits(id), Bits(hr));
    ShowOnce(ServerFailure::CallFailed, message, "AutoWrap() Error 2");
  }
  return hr;
}
