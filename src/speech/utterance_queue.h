// The way requests travel from any thread to the speech threads.
//
// Any thread may add (the two MIDI callbacks, the user-interface thread);
// only the speech intake thread takes. Adding never waits, never takes a
// lock and never loses a request: it goes into a ring of cells made once,
// so a MIDI callback that speaks costs a copy of its texts and no
// allocation. Should the ring ever be full (the intake thread, which takes
// everything as it comes, kept from running for that long), requests go
// onto a list beside it until the intake thread has taken them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

#include "speech/utterance.h"

class UtteranceQueue {
 public:
  static constexpr std::size_t kCapacity = 256;
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the position mask needs a power of two");

  UtteranceQueue() {
    for (std::size_t i = 0; i < kCapacity; ++i) cells[i].sequence.store(i, std::memory_order_relaxed);
  }
  ~UtteranceQueue();
  UtteranceQueue(const UtteranceQueue&) = delete;
  UtteranceQueue& operator=(const UtteranceQueue&) = delete;

  void Add(SpeechRequest&& request);
  // Appends every request added so far, oldest first (for the taker).
  void TakeAll(std::vector<SpeechRequest>* taken);
  // Whether a request waits to be taken (for the taker).
  bool Pending() const;

 private:
  bool AddToRing(SpeechRequest& request);
  bool TakeFromRing(SpeechRequest* request);

  // Each cell's sequence says whose turn it is: equal to a position, the
  // cell is free for the adder of that position; one past it, it holds that
  // position's request for the taker.
  struct Cell {
    std::atomic<std::size_t> sequence{0};
    SpeechRequest request;
  };
  struct OverflowNode {
    SpeechRequest request;
    OverflowNode* next;
  };
  std::array<Cell, kCapacity> cells;
  std::atomic<std::size_t> addPosition{0};
  std::atomic<std::size_t> takePosition{0};
  // Newest first. While it holds anything, every new request joins it, so
  // the order of requests is kept.
  std::atomic<OverflowNode*> overflow{nullptr};
};
