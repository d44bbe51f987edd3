#include "speech/utterance_queue.h"

#include <cstddef>
#include <utility>

namespace {
constexpr std::size_t kMask = UtteranceQueue::kCapacity - 1;
}

bool UtteranceQueue::Add(SpeechRequest&& request, std::size_t* position) {
  std::size_t place = addPosition.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells[place & kMask];
    // Signed, so the comparison survives the positions wrapping round.
    const auto lag = static_cast<std::ptrdiff_t>(cell.sequence.load(std::memory_order_acquire) - place);
    if (lag == 0) {
      if (addPosition.compare_exchange_weak(place, place + 1, std::memory_order_seq_cst)) break;
    } else if (lag < 0) {
      return false;  // the taker has not freed this cell yet: full
    } else {
      place = addPosition.load(std::memory_order_relaxed);
    }
  }
  Cell& cell = cells[place & kMask];
  cell.request = std::move(request);
  cell.sequence.store(place + 1, std::memory_order_release);
  if (position != nullptr) *position = place;
  return true;
}

bool UtteranceQueue::Take(SpeechRequest* request) {
  const std::size_t place = takePosition.load(std::memory_order_relaxed);
  Cell& cell = cells[place & kMask];
  if (cell.sequence.load(std::memory_order_acquire) != place + 1) return false;
  *request = std::move(cell.request);
  cell.request = SpeechRequest{};
  takePosition.store(place + 1, std::memory_order_relaxed);
  cell.sequence.store(place + UtteranceQueue::kCapacity, std::memory_order_release);
  return true;
}

bool UtteranceQueue::Pending() const {
  const std::size_t place = takePosition.load(std::memory_order_relaxed);
  // Seen as pending too while its adder is still writing it: the adder wakes
  // the taker once it is done only if the taker sleeps.
  return addPosition.load(std::memory_order_seq_cst) != place;
}
