#include "speech/speech_output.h"

#include <windows.h>

#include <string>
#include <utility>

#include "speech/jaws.h"
#include "speech/nvda.h"
#include "speech/sapi.h"
#include "speech/speech_server.h"
#include "win/com_apartment.h"

namespace {

constexpr const char* kWindowEyesClass = "GWMExternalControl";
constexpr const char* kWindowEyesTitle = "External Control";

// How long the destructor lets the speech thread finish what is queued. A
// thread still busy then (a reader that hangs, a box nobody answered) is
// left to the end of the process together with what it uses.
constexpr DWORD kStopWaitMs = 5000;

// The "Say.Tools" server is installed only where Window-Eyes was; without
// it SAPI's own voice speaks. Only when neither can does the server's
// failure box appear.
void SayWithoutReader(const std::string& text, bool interrupt) {
  if (!SpeechServerRegistered() && sapi::Speak(text, interrupt)) return;
  SayThroughServer(text, "SAPISay");
}

void DeliverSay(const std::string& text, bool interrupt) {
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

void DeliverScript(const std::string& name) {
  if (DetectReader() != ReaderKind::Jaws) return;
  // A single space with interrupt cuts off what JAWS is saying.
  jaws::Say(" ", true);
  jaws::RunScript(name);
}

}  // namespace

struct SpeechOutput::Worker {
  UtteranceQueue queue;
  HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Set after each request.
  HANDLE progress = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = nullptr;
  std::atomic<bool> stopping{false};
  // Set while the thread waits, or is about to, for wake: only then does a
  // request need to set it (an event costs a system call).
  std::atomic<bool> sleeping{false};
  // Every position below this one is carried out.
  std::atomic<std::size_t> completed{0};
  std::atomic<std::uint32_t> dropped{0};

  void Deliver(const SpeechRequest& request);
  void Run();
  void Wake();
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
    sleeping.store(true, std::memory_order_seq_cst);
    // A request added before the flag was seen is taken now rather than
    // slept on; one added after it sets wake.
    if (queue.Pending()) {
      sleeping.store(false, std::memory_order_relaxed);
      continue;
    }
    WaitForSingleObject(wake, INFINITE);
  }
}

// The queue reserves a place with a sequentially consistent exchange, and
// the thread reads the places after it has set its flag the same way: so
// either the thread sees the request, or this sees the flag and wakes it.
void SpeechOutput::Worker::Wake() {
  if (sleeping.exchange(false, std::memory_order_seq_cst)) SetEvent(wake);
}

ReaderKind DetectReader() {
  if (jaws::IsRunning()) return ReaderKind::Jaws;
  if (FindWindowA(kWindowEyesClass, kWindowEyesTitle) != nullptr) return ReaderKind::WindowEyes;
  if (nvda::IsRunning()) return ReaderKind::Nvda;
  return ReaderKind::Sapi;
}

SpeechOutput::SpeechOutput() : worker(new Worker), ownerThread(GetCurrentThreadId()) {
  worker->thread = CreateThread(nullptr, 0, SpeechThread, worker, 0, nullptr);
}

SpeechOutput::~SpeechOutput() {
  worker->stopping.store(true, std::memory_order_seq_cst);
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
  worker->Wake();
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
