// A fixed row of bytes that one MIDI thread writes and another reads.
//
// The mirrors and the reception state are shared between the DAW input
// thread, the surface input thread and the user-interface thread without a
// lock. Relaxed atomic bytes keep that lock-free design free of data races:
// a reader may still see a mix of old and new bytes, never a torn one.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <std::size_t N>
class AtomicBytes {
 public:
  explicit AtomicBytes(std::uint8_t initial = 0) {
    for (auto& byte : bytes) byte.store(initial, std::memory_order_relaxed);
  }
  AtomicBytes(const AtomicBytes&) = delete;
  AtomicBytes& operator=(const AtomicBytes&) = delete;

  std::uint8_t Load(std::size_t i) const { return bytes[i].load(std::memory_order_relaxed); }
  void Store(std::size_t i, std::uint8_t value) { bytes[i].store(value, std::memory_order_relaxed); }
  static constexpr std::size_t Size() { return N; }

 private:
  std::array<std::atomic<std::uint8_t>, N> bytes;
};
