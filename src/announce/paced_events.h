// What the MIDI callbacks hand the pacing thread: the uses of the strips,
// the DAW's answers and the keys whose answers are awaited, each with its
// GetTickCount moment.
//
// One ring per callback, one writer and one reader each: adding never waits,
// takes no lock and allocates nothing. A full ring drops the new event; the
// pacing thread takes everything as it comes, so that needs it to be kept
// from running for hundreds of events.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

enum class PacedKind : std::uint8_t {
  // From the surface.
  FaderUse,       // strip: the key of a fader that moved
  VPotUse,        // strip: the key of a V-Pot turned or pushed
  Touch,          // strip: the key of a fader's touch sensor; flag: held
  BankKey,        // strip, flag: the two assignment characters at the press
  TransportKey,   // flag: the timecode cuts off what is said
  // From the DAW.
  Text,           // strip: the key of the column an LCD write touched
  FaderPosition,  // strip: its key
  Ring,           // strip: its key
  RefreshWrite,   // an LCD or LED write while a bank change is awaited
  TimecodeWrite,
};

// The pacing thread tells the strips of all units apart by one number, the
// strip key: the unit times kStripKeyUnit plus its strip (1 to 8, and 9 the
// main unit's master fader), so that the main unit's keys are its strips.
constexpr int kStripKeyUnit = 16;
constexpr int StripKey(std::size_t unit, int strip) { return static_cast<int>(unit) * kStripKeyUnit + strip; }
constexpr std::size_t UnitOfKey(int key) { return static_cast<std::size_t>(key / kStripKeyUnit); }
constexpr int StripOfKey(int key) { return key % kStripKeyUnit; }

// A Text event carries the column's two rows as the DAW's write left them:
// the value shown then, whatever the DAW writes there after. Most DAWs show
// a value in the lower row; some show a turned V-Pot's in the upper one.
constexpr std::size_t kPacedRowLength = 7;

struct PacedEvent {
  PacedKind kind = PacedKind::Text;
  std::uint8_t strip = 0;
  std::uint8_t flag = 0;
  DWORD at = 0;
  std::array<std::uint8_t, kPacedRowLength> row{};
  std::array<std::uint8_t, kPacedRowLength> upperRow{};
};

class PacedEventRing {
 public:
  static constexpr std::size_t kCapacity = 256;
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the position mask needs a power of two");

  // The writer's; false when the ring is full.
  bool Add(const PacedEvent& event) {
    const std::size_t position = addPosition.load(std::memory_order_relaxed);
    if (position - takePosition.load(std::memory_order_acquire) >= kCapacity) return false;
    cells[position & (kCapacity - 1)] = event;
    addPosition.store(position + 1, std::memory_order_release);
    return true;
  }
  // The reader's; false when nothing waits.
  bool Take(PacedEvent* event) {
    const std::size_t position = takePosition.load(std::memory_order_relaxed);
    if (position == addPosition.load(std::memory_order_acquire)) return false;
    *event = cells[position & (kCapacity - 1)];
    takePosition.store(position + 1, std::memory_order_release);
    return true;
  }
  bool Pending() const {
    return takePosition.load(std::memory_order_relaxed) != addPosition.load(std::memory_order_acquire);
  }

 private:
  std::array<PacedEvent, kCapacity> cells{};
  std::atomic<std::size_t> addPosition{0};
  std::atomic<std::size_t> takePosition{0};
};
