// What the program asks the speech thread to do, and the bounded queue that
// carries it there.
//
// Any thread may add (the two MIDI callbacks, the user-interface thread);
// only the speech thread takes. Adding never waits and never takes a lock,
// so a MIDI callback that speaks costs one copy of the text: when the queue
// is full, the newest request is dropped.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

enum class RequestKind : std::uint8_t { Say, RunScript, Box };

struct SpeechRequest {
  RequestKind kind = RequestKind::Say;
  bool interrupt = false;
  UINT boxType = 0;
  std::string text;
  std::string caption;
};

class UtteranceQueue {
 public:
  static constexpr std::size_t kCapacity = 256;
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the position mask needs a power of two");

  UtteranceQueue() {
    for (std::size_t i = 0; i < kCapacity; ++i) cells[i].sequence.store(i, std::memory_order_relaxed);
  }
  UtteranceQueue(const UtteranceQueue&) = delete;
  UtteranceQueue& operator=(const UtteranceQueue&) = delete;

  // False when full. *position is the request's place in the order of all
  // requests, which the speech thread completes in that order.
  bool Add(SpeechRequest&& request, std::size_t* position);
  bool Take(SpeechRequest* request);
  // Whether a request waits to be taken (for the taker).
  bool Pending() const;

 private:
  // Each cell's sequence says whose turn it is: equal to a position, the
  // cell is free for the adder of that position; one past it, it holds that
  // position's request for the taker.
  struct Cell {
    std::atomic<std::size_t> sequence{0};
    SpeechRequest request;
  };
  std::array<Cell, kCapacity> cells;
  std::atomic<std::size_t> addPosition{0};
  std::atomic<std::size_t> takePosition{0};
};
