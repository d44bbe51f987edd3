// What waits to be said, and the rules that keep it short: the user hears the
// newest state of what they touch, not a backlog of stale ones.
//
// - An interrupting utterance makes every utterance still waiting before it
//   moot: they are not said.
// - An utterance about a subject (one control's state) replaces one about
//   the same subject that still waits, in its place.
// - Beyond kSpeechCapacity waiting utterances the oldest is dropped, never
//   the newest.
// Scripts and the other requests that are no speech are never dropped and
// keep their order, and reports are never dropped or made moot.
//
// Kept by the speech threads under their lock; nothing here waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "speech/utterance.h"

class SpeechBacklog {
 public:
  static constexpr std::size_t kSpeechCapacity = 256;

  // Returns the ticket of a request this dropped (its asker is waiting for
  // it), or 0. Only one thread waits for its requests, one at a time.
  std::uint64_t Add(SpeechRequest&& request);
  // False when nothing waits.
  bool TakeFront(SpeechRequest* request);
  // Drops everything; returns a dropped ticket as Add does.
  std::uint64_t Clear();

  bool Empty() const { return waiting.empty(); }

 private:
  std::uint64_t DropSpeechBefore(std::size_t end);
  std::uint64_t DropOldestSpeech();

  std::deque<SpeechRequest> waiting;
  // How many of the waiting requests are droppable speech.
  std::size_t speech = 0;
};
