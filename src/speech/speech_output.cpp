#include "speech/speech_output.h"

#include <windows.h>

#include <string>
#include <utility>

#include "speech/reader_libraries.h"
#include "speech/speech_server.h"
#include "win/com_apartment.h"
#include "win/wide_text.h"

namespace {

// JAWS has shown its main window under "JFWUI2" for years; older releases
// use "JFW". Either one means JAWS is running.
constexpr const char* kJawsWindowClasses[] = {"JFW", "JFWUI2"};
constexpr const char* kWindowEyesClass = "GWMExternalControl";
constexpr const char* kWindowEyesTitle = "External Control";

// How long the destructor lets the speech thread finish what is queued. A
// thread still busy then (a reader that hangs, a box nobody answered) is
// left to the end of the process together with what it uses.
constexpr DWORD kStopWaitMs = 5000;

void DeliverSay(const std::string& text, bool interrupt) {
  switch (DetectReader()) {
    case ReaderKind::Jaws:
      JFWSayString(text.c_str(), interrupt ? TRUE : FALSE);
      return;
    case ReaderKind::WindowEyes:
      SayThroughServer(text, "WESay");
      return;
    case ReaderKind::Nvda: {
      if (interrupt) nvdaController_cancelSpeech();
      const WideText wide = ToWide(text);
      nvdaController_speakText(wide.c_str());
      nvdaController_brailleMessage(wide.c_str());
      return;
    }
    case ReaderKind::Sapi:
      SayThroughServer(text, "SAPISay");
      return;
  }
}

void DeliverScript(const std::string& name) {
  if (DetectReader() != ReaderKind::Jaws) return;
  JFWSayString(" ", TRUE);
  JFWRunScript(name.c_str());
}

}  // namespace

struct SpeechOutput::Worker {
  UtteranceQueue queue;
  HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Set after each request.
  HANDLE progress = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = nullptr;
  std::atomic<bool> stopping{false};
  // Every position below this one is carried out.
  std::atomic<std::size_t> completed{0};
  std::atomic<std::uint32_t> dropped{0};

  void Deliver(const SpeechRequest& request);
  void Run();
};

namespace {

DWORD WINAPI SpeechThread(LPVOID parameter) {
  static_cast<SpeechOutput::Worker*>(parameter)->Run();
  return 0;
}

}  // namespace

void SpeechOutput::Worker::Deliver(const SpeechRequest& request) {
  switch (request.kind) {
    case RequestKind::Say:
      DeliverSay(request.text, request.interrupt);
      return;
    case RequestKind::RunScript:
      DeliverScript(request.text);
      return;
    case RequestKind::Box:
      MessageBoxA(nullptr, request.text.c_str(), request.caption.c_str(), request.boxType);
      return;
  }
}

void SpeechOutput::Worker::Run() {
  const ComApartment apartment;
  SpeechRequest request;
  for (;;) {
    while (queue.Take(&request)) {
      Deliver(request);
      completed.fetch_add(1, std::memory_order_release);
      SetEvent(progress);
    }
    if (stopping.load(std::memory_order_acquire)) return;
    WaitForSingleObject(wake, INFINITE);
  }
}

ReaderKind DetectReader() {
  for (const char* windowClass : kJawsWindowClasses) {
    if (FindWindowA(windowClass, nullptr) != nullptr) return ReaderKind::Jaws;
  }
  if (FindWindowA(kWindowEyesClass, kWindowEyesTitle) != nullptr) return ReaderKind::WindowEyes;
  if (nvdaController_testIfRunning() == 0) return ReaderKind::Nvda;
  return ReaderKind::Sapi;
}

SpeechOutput::SpeechOutput() : worker(new Worker), ownerThread(GetCurrentThreadId()) {
  worker->thread = CreateThread(nullptr, 0, SpeechThread, worker, 0, nullptr);
}

SpeechOutput::~SpeechOutput() {
  worker->stopping.store(true, std::memory_order_release);
  SetEvent(worker->wake);
  if (worker->thread == nullptr) return;
  if (WaitForSingleObject(worker->thread, kStopWaitMs) != WAIT_OBJECT_0) return;  // left running
  CloseHandle(worker->thread);
  CloseHandle(worker->wake);
  CloseHandle(worker->progress);
  delete worker;
}

void SpeechOutput::Request(SpeechRequest&& request) const {
  std::size_t position = 0;
  if (!worker->queue.Add(std::move(request), &position)) {
    worker->dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  SetEvent(worker->wake);
  if (GetCurrentThreadId() != ownerThread || worker->thread == nullptr) return;
  while (worker->completed.load(std::memory_order_acquire) <= position) {
    WaitForSingleObject(worker->progress, INFINITE);
  }
}

void SpeechOutput::Say(const std::string& text, bool interrupt) const {
  SpeechRequest request;
  request.kind = RequestKind::Say;
  request.interrupt = interrupt;
  request.text = text;
  Request(std::move(request));
}

void SpeechOutput::RunReaderScript(const std::string& name) const {
  SpeechRequest request;
  request.kind = RequestKind::RunScript;
  request.text = name;
  Request(std::move(request));
}

void SpeechOutput::ShowBox(const std::string& text, const std::string& caption, UINT type) const {
  SpeechRequest request;
  request.kind = RequestKind::Box;
  request.text = text;
  request.caption = caption;
  request.boxType = type;
  Request(std::move(request));
}

std::uint32_t SpeechOutput::DroppedRequests() const {
  return worker->dropped.load(std::memory_order_relaxed);
}
