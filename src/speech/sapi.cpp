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

// Only the speech thread speaks, and the voice it made is kept: a voice
// that is let go stops speaking at once, and what an asynchronous Speak
// queued would never be heard. The voice belongs to the apartment of the
// thread that made it, so it is that thread's own; the speech thread of a
// later SpeechOutput makes a new one.
thread_local IDispatch* voice = nullptr;

// A voice is not let go as its thread ends either: that would run under the
// system loader's lock, where SAPI waiting for its own audio thread would
// hang. It stays for the whole run, held here where the program can still
// reach it.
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

void ForgetVoice() {
  StopKeeping(voice);
  voice->Release();
  voice = nullptr;
}

}  // namespace

namespace sapi {

bool Say(const std::string& text, bool interrupt) {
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

}  // namespace sapi
