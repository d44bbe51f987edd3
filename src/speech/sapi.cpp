#include "speech/sapi.h"

#include <windows.h>
#include <oleauto.h>

#include <array>
#include <atomic>
#include <cstddef>

#include "speech/automation.h"

namespace {

constexpr const char* kProgId = "SAPI.SpVoice";

// SpeechVoiceSpeakFlags.
constexpr LONG kAsync = 1;
constexpr LONG kPurgeBeforeSpeak = 2;

// One voice per thread, kept: a voice that is let go stops speaking at
// once, and what an asynchronous Speak queued would never be heard. A COM
// object belongs to the apartment of the thread that made it, so each
// speaking thread has its own.
thread_local IDispatch* voice = nullptr;

// Every voice stays for the whole run, even after its thread has ended:
// letting it go as the thread ends would run under the system loader's
// lock, where SAPI waiting for its own audio thread would hang.
constexpr std::size_t kMostVoices = 32;
std::array<std::atomic<IDispatch*>, kMostVoices> keptVoices{};

void Keep(IDispatch* made) {
  for (std::atomic<IDispatch*>& slot : keptVoices) {
    IDispatch* empty = nullptr;
    if (slot.compare_exchange_strong(empty, made)) return;
  }
}

void StopKeeping(IDispatch* gone) {
  for (std::atomic<IDispatch*>& slot : keptVoices) {
    IDispatch* expected = gone;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

}  // namespace

namespace sapi {

bool Speak(const std::string& text, bool interrupt) {
  if (voice == nullptr) {
    voice = CreateAutomationObject(kProgId);
    if (voice == nullptr) return false;
    Keep(voice);
  }
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = interrupt ? kAsync | kPurgeBeforeSpeak : kAsync;
  if (CallWithText(voice, "Speak", text, &flags)) return true;
  // A voice that refused once is made afresh for the next message.
  ForgetVoice();
  return false;
}

void ForgetVoice() {
  if (voice == nullptr) return;
  StopKeeping(voice);
  voice->Release();
  voice = nullptr;
}

}  // namespace sapi
