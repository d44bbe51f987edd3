// One open MIDI input: its handle, its receive buffers and its state, in one
// block that each open owns.
//
// The system keeps the block's address as the port's instance data and
// writes into its buffers until midiInClose succeeds. A device that is
// unplugged may never let go (its reset returns no buffer and its close
// keeps answering MIDIERR_STILLPLAYING), so a block whose close gives up is
// kept until the system has given back every buffer and the close succeeds;
// its callbacks find the closing bit set and do nothing.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "midi/close_deadline.h"
#include "midi/messages.h"
#include "midi/port_note.h"

class MidiUnit;

// The function form of a MIDI input callback.
using MidiInputCallback = void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// The bit of an input's state that its close sets.
constexpr std::uint8_t kPortClosing = 0x80;


class InputPort {
 public:
  // The worst case for a callback is a burst of short system-exclusive
  // messages (an LCD write per strip after a bank change, at USB pace: one
  // per 130 us) that each return a buffer. A callback takes microseconds per
  // buffer, but its thread may wait for a processor: 256 buffers (128 KB)
  // bridge 33 ms of such a burst.
  static constexpr std::size_t kBuffers = 256;

  // Opens the device with callback; null (and the system's reason in
  // *error) when midiInOpen fails. *started tells whether the buffers were
  // queued and input started; a port that opened but failed later is
  // returned, to be closed with its path. note is where the port tells of
  // its device going away.
  static InputPort* Open(unsigned device, MidiInputCallback callback, MidiUnit* owner, const PortNote& note,
                         bool* started, MMRESULT* error);
  // Stops input and closes the device, retrying until deadline; see the
  // file comment for a device that will not close. A device that answers
  // that it is gone is not waited for.
  static void Close(InputPort* port, const CloseDeadline& deadline = CloseDeadline::FromNow());

  HMIDIIN Handle() const { return handle; }
  MidiUnit* Owner() const { return owner; }
  bool Closing() const { return (state.load(std::memory_order_acquire) & kPortClosing) != 0; }

  // The receive buffer that param1 of MIM_LONGDATA or MIM_LONGERROR names,
  // if it is one of this port's own; anything else is not touched.
  MIDIHDR* ReturnedHeader(DWORD_PTR param1);
  // Queues a returned buffer again; one the system refuses is kept and tried
  // again at the port's next event.
  void Requeue(MIDIHDR& header);
  // At every event; nearly always there is nothing to retry.
  void RetryRequeues() {
    if (anyUnqueued.load(std::memory_order_relaxed)) RetryAllRequeues();
  }

  // The callback's bracket around everything it does with its owner, so
  // that the user-interface thread can wait until no event of this port
  // still uses an output it takes away. Only the port's callback writes the
  // count, one event at a time, so plain stores do: no locked instruction
  // on the way of every message. The entering store may still sit in its
  // processor's store buffer when the callback reads the output; the
  // closing side's process-wide barrier (AwaitCallbackReturn) makes up
  // for that.
  void EnterCallback() {
    callbackEpoch.store(callbackEpoch.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  void LeaveCallback() {
    callbackEpoch.store(callbackEpoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  // After the output was taken away: returns once the event being handled,
  // if any, is through.
  void AwaitCallbackReturn() const;

  // From the callback: the system said the device closed or failed.
  void NoteDeviceTrouble() { goneNote.Post(); }
  // The user-interface thread found the device working after all.
  void RearmGoneNote() { goneNote.Rearm(); }

 private:
  InputPort() = default;
  InputPort(const InputPort&) = delete;
  InputPort& operator=(const InputPort&) = delete;

  bool QueueBuffers();
  void RetryAllRequeues();
  bool CloseHandleBounded(const CloseDeadline& deadline);
  bool BuffersReturned() const;

  // The unit whose handlers the callbacks call; the port itself is the
  // instance data the system hands them.
  MidiUnit* owner = nullptr;
  HMIDIIN handle = nullptr;
  std::array<MIDIHDR, kBuffers> headers{};
  std::array<std::array<std::uint8_t, kSysExPieceSize>, kBuffers> areas{};
  std::atomic<std::uint8_t> state{0};
  // Odd while the callback is inside its owner.
  std::atomic<std::uint32_t> callbackEpoch{0};
  GoneNote goneNote;
  // One bit per buffer that the system refused to take back.
  static constexpr std::size_t kMaskWords = (kBuffers + 63) / 64;
  std::array<std::atomic<std::uint64_t>, kMaskWords> unqueued{};
  std::atomic<bool> anyUnqueued{false};
};
