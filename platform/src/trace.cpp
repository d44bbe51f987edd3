#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "internal.h"
#include "standin.h"

namespace standin {
namespace {

// Lines wait on a lock-free stack until a flush hands them to the sink in
// order: a lock taken by every thread that traces would order the MIDI
// inputs' callbacks and hide their races from ThreadSanitizer.
struct PendingLine {
  std::string text;
  std::chrono::steady_clock::time_point at;
  PendingLine* next;
};

std::mutex traceMutex;  // the sink's; taken by flushes only
TraceSink traceSink;
TimedTraceSink timedTraceSink;
std::atomic<std::chrono::steady_clock::rep> traceOrigin{0};
std::atomic<bool> traceEnabled{false};
std::atomic<PendingLine*> pendingLines{nullptr};

void AppendHexByte(std::string& out, unsigned value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

void FlushTrace() {
  std::lock_guard<std::mutex> lock(traceMutex);
  PendingLine* newestFirst = pendingLines.exchange(nullptr, std::memory_order_acquire);
  PendingLine* oldestFirst = nullptr;
  while (newestFirst != nullptr) {
    PendingLine* next = newestFirst->next;
    newestFirst->next = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  while (oldestFirst != nullptr) {
    std::unique_ptr<PendingLine> line(oldestFirst);
    oldestFirst = line->next;
    if (traceSink) traceSink(line->text);
    if (timedTraceSink) {
      const std::chrono::steady_clock::duration since =
          line->at - std::chrono::steady_clock::time_point(
                         std::chrono::steady_clock::duration(traceOrigin.load(std::memory_order_relaxed)));
      timedTraceSink(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), line->text);
    }
  }
}

void SetTraceSink(TraceSink sink) {
  FlushTrace();
  std::lock_guard<std::mutex> lock(traceMutex);
  traceSink = std::move(sink);
  timedTraceSink = nullptr;
  traceEnabled.store(static_cast<bool>(traceSink));
}

void SetTimedTraceSink(TimedTraceSink sink) {
  FlushTrace();
  std::lock_guard<std::mutex> lock(traceMutex);
  traceSink = nullptr;
  timedTraceSink = std::move(sink);
  traceEnabled.store(static_cast<bool>(timedTraceSink));
}

void SetTraceTimeOrigin() {
  traceOrigin.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

bool TraceEnabled() { return traceEnabled.load(std::memory_order_relaxed); }

void Trace(const std::string& line) {
  if (!TraceEnabled()) return;
  PendingLine* node =
      new PendingLine{line, std::chrono::steady_clock::now(), pendingLines.load(std::memory_order_relaxed)};
  while (!pendingLines.compare_exchange_weak(node->next, node, std::memory_order_release,
                                             std::memory_order_relaxed)) {
  }
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      AppendHexByte(out, c, 2);
    }
  }
  return out + "\"";
}

std::string QuoteWide(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\u";
      AppendHexByte(out, c, 4);
    }
  }
  return out + "\"";
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    AppendHexByte(out, bytes[i], 2);
  }
  return out;
}

std::vector<std::string> SystemErrorTexts() {
  std::vector<std::string> texts;
  AppendMidiErrorTexts(texts);
  AppendSystemMessages(texts);
  return texts;
}

void Reset() {
  FlushTrace();
  // A thread standing in a box must be free to end before ports close.
  SetBoxesHeld(false);
  while (AnswerBox()) {
  }
  detail::ResetWinmm();
  detail::ResetRegistry();
  detail::ResetUser32();
  detail::ResetReaders();
  detail::ResetKernel32();
  detail::ResetSayTools();
  detail::ResetXmlLite();
  detail::ResetThreads();
  detail::ResetCodePages();
  detail::ResetLibraries();
  detail::ResetAutomationObjects();
  detail::ResetFiles();
}

}  // namespace standin
