#include "speech/speech_output.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "speech/no_reader.h"
#include "speech/reader_detection.h"
#include "speech/speech_backlog.h"
#include "speech/utterance_queue.h"
#include "win/com_apartment.h"
#include "win/sleeper.h"

namespace {

// A run of requests carried out one after the other keeps the reader it
// found at its start for this long; a run held up longer (a reader that
// hung, a long sweep of a control) looks again.
constexpr DWORD kReaderLookupLifeMs = 1000;

// How long the destructor lets the speech thread finish what it carries
// out. A thread still busy then (a reader that hangs) is left to the end of
// the process together with what it uses.
constexpr DWORD kStopWaitMs = 1000;

// The pieces are spoken one by one, as the announcers made them; the
// braille display shows the whole of it at once, as the user would read it
// ("solo 3 lit"), which one piece after another would overwrite.
void DeliverSay(const ReaderDriver& reader, const Utterance& utterance) {
  for (std::size_t i = 0; i < utterance.Count(); ++i) {
    reader.say(utterance.Text(i), i == 0 && utterance.Interrupts());
  }
  if (reader.braille != nullptr) reader.braille(utterance.BrailleText());
}

// Only a reader with scripts runs one, after cutting off what it says.
void DeliverScript(const ReaderDriver& reader, const std::string& name) {
  if (reader.runScript == nullptr) return;
  if (reader.cancel != nullptr) reader.cancel();
  reader.runScript(name);
}

}  // namespace

struct SpeechOutput::Worker {
  Worker() { InitializeCriticalSection(&lock); }
  ~Worker() {
    DeleteCriticalSection(&lock);
    CloseHandle(progress);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // From any thread to the intake thread.
  UtteranceQueue incoming;
  Sleeper intake;
  std::atomic<bool> stopping{false};

  // Between the intake thread and the speech thread.
  CRITICAL_SECTION lock;
  SpeechBacklog backlog;       // under lock
  bool speakerSleeping = false;  // under lock
  HANDLE speakerWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);

  // The requests of the thread that owns the object, which waits for each.
  std::uint64_t lastTicket = 0;  // that thread's own
  std::atomic<std::uint64_t> finishedTicket{0};
  HANDLE progress = CreateEventA(nullptr, FALSE, FALSE, nullptr);

  // The name of the route found for the last FindReader request.
  std::atomic<const char*> route{nullptr};

  HANDLE intakeThread = nullptr;
  HANDLE speechThread = nullptr;

  void RunIntake();
  void RunSpeaker();
  void Deliver(const SpeechRequest& request, const ReaderDriver& reader);
  void Finish(std::uint64_t ticket);
};

namespace {

DWORD WINAPI IntakeThread(LPVOID parameter) {
  static_cast<SpeechOutput::Worker*>(parameter)->RunIntake();
  return 0;
}

DWORD WINAPI SpeechThread(LPVOID parameter) {
  static_cast<SpeechOutput::Worker*>(parameter)->RunSpeaker();
  return 0;
}

}  // namespace

void SpeechOutput::Worker::Finish(std::uint64_t ticket) {
  if (ticket == 0) return;
  finishedTicket.store(ticket, std::memory_order_release);
  SetEvent(progress);
}

// Takes every request as it comes, so what waits is judged against the
// newest, and memory stays bounded however long the speech thread is held.
void SpeechOutput::Worker::RunIntake() {
  std::vector<SpeechRequest> taken;
  for (;;) {
    incoming.TakeAll(&taken);
    const bool stop = stopping.load(std::memory_order_seq_cst);
    if (!taken.empty() || stop) {
      std::uint64_t dropped = 0;
      EnterCriticalSection(&lock);
      for (SpeechRequest& request : taken) {
        const std::uint64_t ticket = backlog.Add(std::move(request));
        if (ticket > dropped) dropped = ticket;
      }
      // At the end nothing waits for its turn any more.
      if (stop) {
        const std::uint64_t ticket = backlog.Clear();
        if (ticket > dropped) dropped = ticket;
      }
      const bool wake = speakerSleeping && (stop || !backlog.Empty());
      if (wake) speakerSleeping = false;
      LeaveCriticalSection(&lock);
      if (wake) SetEvent(speakerWake);
      Finish(dropped);
      taken.clear();
      if (stop) return;
      continue;
    }
    intake.Sleep([this] { return incoming.Pending() || stopping.load(std::memory_order_seq_cst); });
  }
}

void SpeechOutput::Worker::RunSpeaker() {
  const ComApartment apartment;
  SpeechRequest request;
  for (;;) {
    // The reader is looked up once for each run of requests carried out one
    // after the other (asking NVDA whether it runs is a call as slow as
    // speaking), and again when a run lasts long.
    EnterCriticalSection(&lock);
    const bool idle = backlog.Empty() && !stopping.load(std::memory_order_acquire);
    if (idle) speakerSleeping = true;
    LeaveCriticalSection(&lock);
    if (idle) WaitForSingleObject(speakerWake, INFINITE);
    bool known = false;
    DWORD foundAt = 0;
    const ReaderDriver* reader = &no_reader::kDriver;
    for (;;) {
      EnterCriticalSection(&lock);
      const bool stop = stopping.load(std::memory_order_acquire);
      const bool have = !stop && backlog.TakeFront(&request);
      LeaveCriticalSection(&lock);
      if (stop) return;
      if (!have) break;
      // Asked which route speaks, the thread looks afresh.
      if (request.kind == RequestKind::FindReader) known = false;
      if (!known || GetTickCount() - foundAt >= kReaderLookupLifeMs) {
        reader = &DetectReader();
        foundAt = GetTickCount();
        known = true;
      }
      Deliver(request, *reader);
      // A run ends where nothing waits. Seen before the asker is let go, so
      // what it asks next is a run of its own: a reader started between two
      // of its messages gets the second.
      EnterCriticalSection(&lock);
      if (backlog.Empty()) known = false;
      LeaveCriticalSection(&lock);
      Finish(request.ticket);
    }
  }
}

void SpeechOutput::Worker::Deliver(const SpeechRequest& request, const ReaderDriver& reader) {
  switch (request.kind) {
    case RequestKind::Say:
      DeliverSay(reader, request.utterance);
      return;
    case RequestKind::RunScript:
      DeliverScript(reader, request.text);
      return;
    case RequestKind::FindReader:
      route.store(reader.name, std::memory_order_release);
      return;
  }
}

SpeechOutput::SpeechOutput() : worker(new Worker), ownerThread(GetCurrentThreadId()) {
  worker->speechThread = CreateThread(nullptr, 0, SpeechThread, worker, 0, nullptr);
  worker->intakeThread = CreateThread(nullptr, 0, IntakeThread, worker, 0, nullptr);
}

SpeechOutput::~SpeechOutput() {
  worker->stopping.store(true, std::memory_order_seq_cst);
  worker->intake.Wake();
  EnterCriticalSection(&worker->lock);
  worker->speakerSleeping = false;
  LeaveCriticalSection(&worker->lock);
  SetEvent(worker->speakerWake);
  HANDLE threads[2] = {worker->speechThread, worker->intakeThread};
  if (threads[0] == nullptr || threads[1] == nullptr) return;  // never started: left as it is
  if (WaitForMultipleObjects(2, threads, TRUE, kStopWaitMs) != WAIT_OBJECT_0) return;  // left running
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  CloseHandle(worker->speakerWake);
  delete worker;
}

void SpeechOutput::Request(SpeechRequest&& request) const {
  const bool waits =
      GetCurrentThreadId() == ownerThread && worker->speechThread != nullptr && worker->intakeThread != nullptr;
  if (waits) request.ticket = ++worker->lastTicket;
  const std::uint64_t ticket = request.ticket;
  worker->incoming.Add(std::move(request));
  worker->intake.Wake();
  if (!waits) return;
  while (worker->finishedTicket.load(std::memory_order_acquire) < ticket) {
    WaitForSingleObject(worker->progress, INFINITE);
  }
}

void SpeechOutput::SkipEmptyTexts(bool skip) { skipEmptyTexts.store(skip, std::memory_order_relaxed); }

void SpeechOutput::Say(Utterance utterance) const {
  if (skipEmptyTexts.load(std::memory_order_relaxed)) utterance = utterance.WithoutEmptyTexts();
  if (utterance.Count() == 0) return;
  SpeechRequest request;
  request.kind = RequestKind::Say;
  request.utterance = std::move(utterance);
  Request(std::move(request));
}

void SpeechOutput::Say(const std::string& text, bool interrupt) const {
  Say(Utterance(text).Interrupting(interrupt));
}

void SpeechOutput::Report(const std::string& text) const { Say(Utterance(text).AsReport()); }

void SpeechOutput::RunReaderScript(const std::string& name) const {
  SpeechRequest request;
  request.kind = RequestKind::RunScript;
  request.text = name;
  Request(std::move(request));
}

std::string SpeechOutput::SpeakingRoute() const {
  SpeechRequest request;
  request.kind = RequestKind::FindReader;
  Request(std::move(request));
  const char* name = worker->route.load(std::memory_order_acquire);
  return name != nullptr ? name : std::string();
}
