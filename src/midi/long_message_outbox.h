// Keeps system-exclusive pieces alive while an output sends them.
//
// midiOutLongMsg returns at once and the system reads the buffer later; the
// buffer and its prepared header must stay put until the system marks the
// header done, and only then may it be unprepared. Waiting for that inside
// the input callback would hold the input for the whole transmission (a
// 512-byte piece takes about 160 ms on a 31250 baud cable), so each output
// owns a ring of slots instead. A slot is unprepared when it comes round
// again, or when the output is closed.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstddef>

#include "midi/messages.h"

class LongMessageOutbox {
 public:
  LongMessageOutbox() = default;
  LongMessageOutbox(const LongMessageOutbox&) = delete;
  LongMessageOutbox& operator=(const LongMessageOutbox&) = delete;

  // Copies the piece into the next slot and starts sending it. When the
  // slot's earlier piece is still being sent, waits for it for up to
  // kSlotWaitMs (the output cannot keep up: back-pressure rather than
  // loss), then drops the new piece.
  MMRESULT Send(HMIDIOUT output, const SysExBuffer& piece);

  // Before the output is closed: lets pending pieces finish (for up to
  // kDrainWaitMs in all), stops the rest, and unprepares every slot.
  void Drain(HMIDIOUT output);

  static constexpr std::size_t kSlots = 8;
  static constexpr DWORD kSlotWaitMs = 1000;
  static constexpr DWORD kDrainWaitMs = 2000;

 private:
  struct Slot {
    SysExBuffer piece;
    MIDIHDR header;
    bool prepared = false;
  };

  static bool WaitDone(const MIDIHDR& header, DWORD limitMs);

  std::array<Slot, kSlots> slots{};
  std::size_t next = 0;
};
