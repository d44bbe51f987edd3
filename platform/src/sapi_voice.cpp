// SAPI's automation voice "SAPI.SpVoice", an outside component: of its
// members the program uses Speak(text, flags). What it speaks goes to the
// trace with the SpeechVoiceSpeakFlags it was given.
#include <oleauto.h>

#include <string>

#include "automation_object.h"
#include "internal.h"
#include "standin.h"

namespace {

const CLSID kSpVoiceClass = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};

enum Member : DISPID { kSpeak = 12 };
constexpr AutomationMember kMembers[] = {{"Speak", kSpeak, 2}};

// Every flag SpeechVoiceSpeakFlags defines, up to SVSFNLPSpeakPunc (64).
constexpr LONG kKnownFlags = 0x7F;

bool Registered();

HRESULT Call(DISPID id, const VARIANT* arguments) {
  (void)id;
  if (arguments[0].vt != VT_BSTR || arguments[1].vt != VT_I4) return DISP_E_TYPEMISMATCH;
  if ((arguments[1].lVal & ~kKnownFlags) != 0) return E_INVALIDARG;
  // A voice made earlier is of no use once SAPI is gone from the machine.
  if (!Registered()) return E_FAIL;
  standin::Trace("sapi speak " + standin::QuoteWide(BstrText(arguments[0].bstrVal)) + " " +
                 std::to_string(arguments[1].lVal));
  return S_OK;
}

AutomationClass<1> spVoice("SAPI.SpVoice", kSpVoiceClass, kMembers, Call);

bool Registered() { return spVoice.Registered(); }

}  // namespace

namespace standin {

void SetSapiVoice(bool registered) { spVoice.SetRegistered(registered); }

int LiveSapiVoices() { return spVoice.LiveObjects(); }

namespace detail {

bool SapiVoiceClassId(const std::u16string& progId, CLSID* classId) { return spVoice.ClassIdOf(progId, classId); }

HRESULT CreateSapiVoice(REFCLSID classId, REFIID iid, void** object) { return spVoice.Create(classId, iid, object); }

void ResetAutomationObjects() {
  SetSapiVoice(false);
  SetJawsApi(false);
}

}  // namespace detail
}  // namespace standin
