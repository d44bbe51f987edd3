#include "speech/speech_server.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "speech/automation.h"
#include "win/com_ref.h"
#include "win/wide_text.h"

namespace {

// The kinds of failure the bridge reports. Where the server is broken, or
// missing while SAPI's voice cannot speak either, every message that takes
// this route fails the same way, and the speech thread waits on each box
// until it is closed, with all speech behind it: so each kind is shown once
// per run, and later ones stay silent. Only the speech thread speaks here,
// and each SpeechOutput has its own, so the record is that thread's.
enum class ServerFailure { NoClassId, NotCreatable, NoDispatch, UnknownName, CallFailed, Count };

thread_local std::array<bool, static_cast<std::size_t>(ServerFailure::Count)> shownFailures{};

void ShowOnce(ServerFailure failure, const char* text, const char* caption) {
  bool& shown = shownFailures[static_cast<std::size_t>(failure)];
  if (shown) return;
  shown = true;
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// An HRESULT or DISPID as printf's %08lx shows it: its 32 bits.
unsigned long Bits(LONG value) { return static_cast<unsigned long>(static_cast<std::uint32_t>(value)); }

void ReportCall(const CallOutcome& outcome, const std::string& method) {
  char message[200];
  if (!outcome.named) {
    std::snprintf(message, sizeof message, "IDispatch::GetIDsOfNames(\"%s\") failed w/err0x%08lx", method.c_str(),
                  Bits(outcome.result));
    ShowOnce(ServerFailure::UnknownName, message, "AutoWrap 1()");
    return;
  }
  std::snprintf(message, sizeof message, "IDispatch::Invoke(\"%s\"=%08lx) failed w/err 0x%08lx", method.c_str(),
                Bits(outcome.id), Bits(outcome.result));
  ShowOnce(ServerFailure::CallFailed, message, "AutoWrap() Error 2");
}

constexpr DWORD kServerContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

}  // namespace

void SayThroughServer(const std::string& text, const std::string& method) {
  CLSID classId = {};
  if (FAILED(CLSIDFromProgID(ToWide(kSpeechServerProgId).c_str(), &classId))) {
    ShowOnce(ServerFailure::NoClassId, "CLSIDFromProgID() failed", "Error");
    return;
  }
  ComRef<IUnknown> server;
  if (FAILED(CoCreateInstance(classId, nullptr, kServerContext, IID_IUnknown, server.PutVoid()))) {
    ShowOnce(ServerFailure::NotCreatable, "SayTools not registered properly", "Error");
    return;
  }
  ComRef<IDispatch> dispatch;
  if (FAILED(server->QueryInterface(IID_IDispatch, dispatch.PutVoid())) || dispatch.Get() == nullptr) {
    ShowOnce(ServerFailure::NoDispatch, "Unable to obtain IDispatch pointer.", "Error");
    return;
  }
  const TextArgument argument(text);
  const CallOutcome outcome = CallMethod(dispatch.Get(), method.c_str(), &argument.Get(), 1);
  if (!outcome.Succeeded()) ReportCall(outcome, method);
}
