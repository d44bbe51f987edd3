#include "speech/speech_backlog.h"

#include <algorithm>
#include <utility>

namespace {

std::uint64_t Later(std::uint64_t a, std::uint64_t b) { return a > b ? a : b; }

}  // namespace

std::uint64_t SpeechBacklog::DropSpeechBefore(std::size_t end) {
  std::uint64_t dropped = 0;
  const auto last = waiting.begin() + static_cast<std::ptrdiff_t>(end);
  const auto kept = std::stable_partition(waiting.begin(), last, [&](const SpeechRequest& request) {
    if (!request.Droppable()) return true;
    dropped = Later(dropped, request.ticket);
    return false;
  });
  speech -= static_cast<std::size_t>(last - kept);
  waiting.erase(kept, last);
  return dropped;
}

std::uint64_t SpeechBacklog::DropOldestSpeech() {
  const auto oldest = std::find_if(waiting.begin(), waiting.end(),
                                   [](const SpeechRequest& request) { return request.Droppable(); });
  if (oldest == waiting.end()) return 0;
  const std::uint64_t dropped = oldest->ticket;
  waiting.erase(oldest);
  --speech;
  return dropped;
}

std::uint64_t SpeechBacklog::Add(SpeechRequest&& request) {
  std::uint64_t dropped = 0;
  if (request.Droppable()) {
    const Utterance& utterance = request.utterance;
    if (utterance.Interrupts()) {
      dropped = DropSpeechBefore(waiting.size());
    } else if (utterance.Subject() != kNoSubject) {
      const auto same = std::find_if(waiting.begin(), waiting.end(), [&](const SpeechRequest& waits) {
        return waits.Droppable() && waits.utterance.Subject() == utterance.Subject();
      });
      if (same != waiting.end()) {
        // The older one may have cut off what was said before it; the
        // newer state, said in its place, still does.
        request.utterance.Interrupting(same->utterance.Interrupts());
        dropped = same->ticket;
        *same = std::move(request);
        return dropped;
      }
    }
    ++speech;
  }
  waiting.push_back(std::move(request));
  while (speech > kSpeechCapacity) dropped = Later(dropped, DropOldestSpeech());
  return dropped;
}

bool SpeechBacklog::TakeFront(SpeechRequest* request) {
  if (waiting.empty()) return false;
  *request = std::move(waiting.front());
  waiting.pop_front();
  if (request->Droppable()) --speech;
  return true;
}

std::uint64_t SpeechBacklog::Clear() {
  std::uint64_t dropped = 0;
  for (const SpeechRequest& request : waiting) dropped = Later(dropped, request.ticket);
  waiting.clear();
  speech = 0;
  return dropped;
}
