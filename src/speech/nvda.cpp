#include "speech/nvda.h"

#include <windows.h>

#include "win/wide_text.h"
#include "speech/reader_libraries.h"
#include "speech/reader_library.h"

namespace {

// The order of the client's exports in reader_library.cpp.
enum Export { kTestIfRunning, kCancelSpeech, kSpeakText, kBrailleMessage };

}  // namespace

namespace nvda {

bool IsRunning() {
  const FARPROC* exports = ReaderExports(ReaderLibrary::Nvda);
  return exports != nullptr && ExportAs<decltype(&nvdaController_testIfRunning)>(exports[kTestIfRunning])() == 0;
}

void CancelSpeech() {
  if (const FARPROC* exports = ReaderExports(ReaderLibrary::Nvda)) {
    ExportAs<decltype(&nvdaController_cancelSpeech)>(exports[kCancelSpeech])();
  }
}

void SpeakAndBraille(const std::string& text) {
  const FARPROC* exports = ReaderExports(ReaderLibrary::Nvda);
  if (exports == nullptr) return;
  const WideText wide = ToWide(text);
  ExportAs<decltype(&nvdaController_speakText)>(exports[kSpeakText])(wide.c_str());
  ExportAs<decltype(&nvdaController_brailleMessage)>(exports[kBrailleMessage])(wide.c_str());
}

}  // namespace nvda
