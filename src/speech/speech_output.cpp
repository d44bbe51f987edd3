#include "speech/speech_output.h"

#include <windows.h>
#include <objbase.h>

#include <string>

#include "speech/jaws.h"
#include "speech/nvda.h"
#include "speech/sapi.h"
#include "speech/speech_server.h"

namespace {

constexpr const char* kWindowEyesClass = "GWMExternalControl";
constexpr const char* kWindowEyesTitle = "External Control";

// The "Say.Tools" server is installed only where Window-Eyes was; without
// it SAPI's own voice speaks. Only when neither can does the server's
// failure box appear.
void SayWithoutReader(const std::string& text, bool interrupt) {
  if (!SpeechServerRegistered() && sapi::Speak(text, interrupt)) return;
  SayThroughServer(text, "SAPISay");
}

}  // namespace

SpeechOutput::SpeechOutput() { CoInitialize(nullptr); }

ReaderKind SpeechOutput::DetectReader() const {
  if (jaws::IsRunning()) return ReaderKind::Jaws;
  if (FindWindowA(kWindowEyesClass, kWindowEyesTitle) != nullptr) return ReaderKind::WindowEyes;
  if (nvda::IsRunning()) return ReaderKind::Nvda;
  return ReaderKind::Sapi;
}

void SpeechOutput::Say(const std::string& text, bool interrupt) const {
  switch (DetectReader()) {
    case ReaderKind::Jaws:
      jaws::Say(text, interrupt);
      return;
    case ReaderKind::WindowEyes:
      SayThroughServer(text, "WESay");
      return;
    case ReaderKind::Nvda:
      if (interrupt) nvda::CancelSpeech();
      nvda::SpeakAndBraille(text);
      return;
    case ReaderKind::Sapi:
      SayWithoutReader(text, interrupt);
      return;
  }
}

void SpeechOutput::RunReaderScript(const std::string& name) const {
  if (DetectReader() != ReaderKind::Jaws) return;
  // A single space with interrupt cuts off what JAWS is saying.
  jaws::Say(" ", true);
  jaws::RunScript(name);
}
