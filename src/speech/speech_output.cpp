#include "speech/speech_output.h"

#include <windows.h>
#include <objbase.h>

#include <string>

#include "speech/reader_libraries.h"

namespace {

// JAWS has shown its main window under "JFWUI2" for years; older releases
// use "JFW". Either one means JAWS is running.
constexpr const char* kJawsWindowClasses[] = {"JFW", "JFWUI2"};
constexpr const char* kWindowEyesClass = "GWMExternalControl";
constexpr const char* kWindowEyesTitle = "External Control";

std::basic_string<WCHAR> ToWide(const std::string& text) {
  const int length = static_cast<int>(text.size());
  std::basic_string<WCHAR> wide;
  if (length == 0) return wide;
  const int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.data(), length, nullptr, 0);
  if (needed <= 0) return wide;
  wide.resize(static_cast<std::size_t>(needed));
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.data(), length, &wide[0], needed);
  return wide;
}

}  // namespace

SpeechOutput::SpeechOutput() { CoInitialize(nullptr); }

ReaderKind SpeechOutput::DetectReader() const {
  for (const char* windowClass : kJawsWindowClasses) {
    if (FindWindowA(windowClass, nullptr) != nullptr) return ReaderKind::Jaws;
  }
  if (FindWindowA(kWindowEyesClass, kWindowEyesTitle) != nullptr) return ReaderKind::WindowEyes;
  if (nvdaController_testIfRunning() == 0) return ReaderKind::Nvda;
  return ReaderKind::Sapi;
}

void SpeechOutput::Say(const std::string& text, bool interrupt) const {
  switch (DetectReader()) {
    case ReaderKind::Jaws:
      JFWSayString(text.c_str(), interrupt ? TRUE : FALSE);
      return;
    case ReaderKind::WindowEyes:
      SayThroughServer(text, "WESay");
      return;
    case ReaderKind::Nvda: {
      if (interrupt) nvdaController_cancelSpeech();
      const std::basic_string<WCHAR> wide = ToWide(text);
      nvdaController_speakText(wide.c_str());
      nvdaController_brailleMessage(wide.c_str());
      return;
    }
    case ReaderKind::Sapi:
      SayThroughServer(text, "SAPISay");
      return;
  }
}

void SpeechOutput::RunReaderScript(const std::string& name) const {
  if (DetectReader() != ReaderKind::Jaws) return;
  JFWSayString(" ", TRUE);
  JFWRunScript(name.c_str());
}
