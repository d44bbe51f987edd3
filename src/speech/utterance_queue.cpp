#include "speech/utterance_queue.h"

#include <cstddef>
#include <utility>

namespace {
constexpr std::size_t kMask = UtteranceQueue::kCapacity - 1;
}

UtteranceQueue::~UtteranceQueue() {
  OverflowNode* node = overflow.exchange(nullptr, std::memory_order_acquire);
  while (node != nullptr) {
    OverflowNode* next = node->next;
    delete node;
    node = next;
  }
}

void UtteranceQueue::Add(SpeechRequest&& request) {
  if (overflow.load(std::memory_order_seq_cst) == nullptr && AddToRing(request)) return;
  auto* node = new OverflowNode{std::move(request), overflow.load(std::memory_order_relaxed)};
  while (!overflow.compare_exchange_weak(node->next, node, std::memory_order_seq_cst, std::memory_order_relaxed)) {
  }
}

// Leaves the request untouched when the ring is full.
bool UtteranceQueue::AddToRing(SpeechRequest& request) {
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
  return true;
}

bool UtteranceQueue::TakeFromRing(SpeechRequest* request) {
  const std::size_t place = takePosition.load(std::memory_order_relaxed);
  Cell& cell = cells[place & kMask];
  if (cell.sequence.load(std::memory_order_acquire) != place + 1) return false;
  *request = std::move(cell.request);
  cell.request = SpeechRequest{};
  takePosition.store(place + 1, std::memory_order_relaxed);
  cell.sequence.store(place + UtteranceQueue::kCapacity, std::memory_order_release);
  return true;
}

void UtteranceQueue::TakeAll(std::vector<SpeechRequest>* taken) {
  SpeechRequest request;
  while (TakeFromRing(&request)) taken->push_back(std::move(request));
  // The list beside the ring only began once the ring was full, so what it
  // holds is newer than what the ring held.
  OverflowNode* newestFirst = overflow.exchange(nullptr, std::memory_order_acquire);
  OverflowNode* oldestFirst = nullptr;
  while (newestFirst != nullptr) {
    OverflowNode* next = newestFirst->next;
    newestFirst->next = oldestFirst;
    oldestFirst = newestFirst;
    newestFirst = next;
  }
  while (oldestFirst != nullptr) {
    OverflowNode* next = oldestFirst->next;
    taken->push_back(std::move(oldestFirst->request));
    delete oldestFirst;
    oldestFirst = next;
  }
}

bool UtteranceQueue::Pending() const {
  const std::size_t place = takePosition.load(std::memory_order_relaxed);
  // Seen as pending too while its adder is still writing it: the adder wakes
  // the taker once it is done only if the taker sleeps.
  return addPosition.load(std::memory_order_seq_cst) != place ||
         overflow.load(std::memory_order_seq_cst) != nullptr;
}
