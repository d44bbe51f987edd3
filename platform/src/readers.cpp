// The screen readers: which of them run (user32.cpp shows their windows
// from it, and NVDA's client answers from it), how long each call into a
// reader or a speech server takes, and the calls of the readers' libraries
// (JAWS's jfwapi.dll, NVDA's controller client), which libraries.cpp hands
// out by name under every file name of the reader's row.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>

#include "internal.h"
#include "speech/jfwapi.h"
#include "speech/nvda_controller.h"
#include "standin.h"

namespace {

std::mutex readersMutex;
standin::Readers running;
std::atomic<unsigned> readerDelayMs{0};

// What the NVDA client answers when NVDA is not there (RPC_S_SERVER_UNAVAILABLE).
constexpr DWORD kNvdaNotRunning = 1722;

std::u16string WideText(const WCHAR* text) {
  std::u16string out;
  if (text == nullptr) return out;
  while (*text != 0) out += *text++;
  return out;
}

}  // namespace

namespace standin {

void SetReaders(const Readers& readers) {
  std::lock_guard<std::mutex> lock(readersMutex);
  running = readers;
}

Readers RunningReaders() {
  std::lock_guard<std::mutex> lock(readersMutex);
  return running;
}

void SetReaderDelay(unsigned milliseconds) { readerDelayMs.store(milliseconds); }

namespace detail {
void ResetReaders() {
  SetReaders(Readers{});
  SetReaderDelay(0);
}

void ReaderCallDelay() {
  const unsigned delay = readerDelayMs.load(std::memory_order_relaxed);
  if (delay != 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}
}  // namespace detail
}  // namespace standin

BOOL WINAPI JFWSayString(LPCSTR text, BOOL interrupt) {
  standin::detail::ReaderCallDelay();
  if (!standin::TraceEnabled()) return TRUE;
  standin::Trace("jaws say " + standin::Quote(text != nullptr ? text : "") + (interrupt ? " 1" : " 0"));
  return TRUE;
}

BOOL WINAPI JFWRunScript(LPCSTR scriptName) {
  standin::detail::ReaderCallDelay();
  standin::Trace("jaws script " + standin::Quote(scriptName != nullptr ? scriptName : ""));
  return TRUE;
}

DWORD WINAPI nvdaController_testIfRunning(void) {
  standin::detail::ReaderCallDelay();
  return standin::RunningReaders().nvda ? 0 : kNvdaNotRunning;
}

DWORD WINAPI nvdaController_cancelSpeech(void) {
  standin::detail::ReaderCallDelay();
  standin::Trace("nvda cancel");
  return 0;
}

DWORD WINAPI nvdaController_speakText(const WCHAR* text) {
  standin::detail::ReaderCallDelay();
  standin::Trace("nvda speak " + standin::QuoteWide(WideText(text)));
  return 0;
}

DWORD WINAPI nvdaController_brailleMessage(const WCHAR* message) {
  standin::detail::ReaderCallDelay();
  standin::Trace("nvda braille " + standin::QuoteWide(WideText(message)));
  return 0;
}

namespace {

template <typename Function>
FARPROC Address(Function function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

namespace standin {
namespace detail {

const ReaderExport kReaderExports[] = {
    {"jaws", "JFWSayString", Address(&JFWSayString)},
    {"jaws", "JFWRunScript", Address(&JFWRunScript)},
    {"nvda", "nvdaController_testIfRunning", Address(&nvdaController_testIfRunning)},
    {"nvda", "nvdaController_cancelSpeech", Address(&nvdaController_cancelSpeech)},
    {"nvda", "nvdaController_speakText", Address(&nvdaController_speakText)},
    {"nvda", "nvdaController_brailleMessage", Address(&nvdaController_brailleMessage)},
};
const std::size_t kReaderExportCount = sizeof kReaderExports / sizeof kReaderExports[0];

}  // namespace detail
}  // namespace standin
