// JAWS's automation object "FreedomSci.JawsApi", an outside component:
// SayString(text, flush), RunScript(name), RunFunction(call) and
// StopSpeech(). Each call goes to the trace.
#include <oleauto.h>

#include <string>

#include "automation_object.h"
#include "internal.h"
#include "standin.h"

namespace {

const CLSID kJawsApiClass = {0xCCE5B1E5, 0xB2ED, 0x45D5, {0xB0, 0x9F, 0x8E, 0xC5, 0x4B, 0x75, 0xAB, 0xF4}};

enum Member : DISPID { kSayString = 1, kRunScript, kStopSpeech, kRunFunction };
constexpr AutomationMember kMembers[] = {{"SayString", kSayString, 2},
                                         {"RunScript", kRunScript, 1},
                                         {"StopSpeech", kStopSpeech, 0},
                                         {"RunFunction", kRunFunction, 1}};

// A VARIANT_BOOL is VARIANT_TRUE or VARIANT_FALSE; a C TRUE (1) is neither,
// and a program passing one has a fault worth finding.
int Flush(const VARIANT& flush) {
  if (flush.vt != VT_BOOL) return -1;
  if (flush.boolVal == VARIANT_TRUE) return 1;
  return flush.boolVal == VARIANT_FALSE ? 0 : -1;
}

HRESULT Call(DISPID id, const VARIANT* arguments) {
  if (id == kStopSpeech) {
    standin::Trace("jaws-api stop");
    return S_OK;
  }
  if (arguments[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  const std::string text = standin::QuoteWide(BstrText(arguments[0].bstrVal));
  if (id == kRunScript || id == kRunFunction) {
    standin::Trace((id == kRunScript ? "jaws-api script " : "jaws-api function ") + text);
    return S_OK;
  }
  const int flush = Flush(arguments[1]);
  if (flush < 0) return DISP_E_TYPEMISMATCH;
  standin::Trace("jaws-api say " + text + (flush != 0 ? " 1" : " 0"));
  return S_OK;
}

AutomationClass<4> jawsApi("FreedomSci.JawsApi", kJawsApiClass, kMembers, Call);

}  // namespace

namespace standin {

void SetJawsApi(bool registered) { jawsApi.SetRegistered(registered); }

int LiveJawsApiObjects() { return jawsApi.LiveObjects(); }

namespace detail {

bool JawsApiClassId(const std::u16string& progId, CLSID* classId) { return jawsApi.ClassIdOf(progId, classId); }

HRESULT CreateJawsApiObject(REFCLSID classId, REFIID iid, void** object) {
  return jawsApi.Create(classId, iid, object);
}

}  // namespace detail
}  // namespace standin
