#include "speech/sapi.h"

#include <windows.h>
#include <oleauto.h>

#include "speech/automation.h"

namespace {

// SpeechVoiceSpeakFlags.
constexpr LONG kAsync = 1;
constexpr LONG kPurgeBeforeSpeak = 2;

// Only the speech thread speaks, and the voice it made is kept: a voice
// that is let go stops speaking at once, and what an asynchronous Speak
// queued would never be heard.
thread_local IDispatch* voice = nullptr;

}  // namespace

namespace sapi {

bool Say(const std::string& text, bool interrupt) {
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = interrupt ? kAsync | kPurgeBeforeSpeak : kAsync;
  return KeptObject(voice, "SAPI.SpVoice").CallWithText("Speak", text, &flags);
}

}  // namespace sapi
