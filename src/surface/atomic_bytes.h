// A fixed row of bytes that one MIDI thread writes and others read.
//
// The mirrors are written by the DAW's input callback and read by the
// surface's callback and the announcers, without a lock. Relaxed atomic
// bytes keep that free of data races: a reader may still see a mix of old
// and new bytes, never a torn one.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <std::size_t N>
class AtomicBytes {
 public:
  explicit AtomicBytes(std::uint8_t initial = 0) {
    for (auto& cell : bytes) cell.store(initial, std::memory_order_relaxed);
  }
  AtomicBytes(const AtomicBytes&) = delete;
  AtomicBytes& operator=(const AtomicBytes&) = delete;

  std::uint8_t Load(std::size_t i) const { return bytes[i].load(std::memory_order_relaxed); }
  void Store(std::size_t i, std::uint8_t value) { bytes[i].store(value, std::memory_order_relaxed); }
  static constexpr std::size_t Size() { return N; }

 private:
  std::array<std::atomic<std::uint8_t>, N> bytes;
};

// The same, packed four bytes to an atomic word, for a mirror that is
// written in runs: StoreRange writes each whole word of a run with one
// store. A single byte is written by a compare-and-swap on its word; only
// one thread writes, so it succeeds at once.
template <std::size_t N>
class PackedAtomicBytes {
 public:
  explicit PackedAtomicBytes(std::uint8_t initial = 0) {
    for (std::size_t i = 0; i < N; ++i) Store(i, initial);
  }
  PackedAtomicBytes(const PackedAtomicBytes&) = delete;
  PackedAtomicBytes& operator=(const PackedAtomicBytes&) = delete;

  std::uint8_t Load(std::size_t i) const {
    return static_cast<std::uint8_t>(words[i / 4].load(std::memory_order_relaxed) >> Shift(i));
  }

  void Store(std::size_t i, std::uint8_t value) {
    std::atomic<std::uint32_t>& word = words[i / 4];
    std::uint32_t old = word.load(std::memory_order_relaxed);
    std::uint32_t updated;
    do {
      updated = (old & ~(std::uint32_t{0xFF} << Shift(i))) | (std::uint32_t{value} << Shift(i));
    } while (!word.compare_exchange_weak(old, updated, std::memory_order_relaxed));
  }

  // Bytes first to first + count - 1; the caller keeps the run inside N.
  void StoreRange(std::size_t first, const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = first;
    const std::size_t end = first + count;
    for (; i < end && i % 4 != 0; ++i) Store(i, bytes[i - first]);
    for (; i + 4 <= end; i += 4) {
      const std::uint8_t* b = bytes + (i - first);
      words[i / 4].store(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
                             (std::uint32_t{b[3]} << 24),
                         std::memory_order_relaxed);
    }
    for (; i < end; ++i) Store(i, bytes[i - first]);
  }

  static constexpr std::size_t Size() { return N; }

 private:
  static constexpr unsigned Shift(std::size_t i) { return static_cast<unsigned>(i % 4) * 8; }

  std::array<std::atomic<std::uint32_t>, (N + 3) / 4> words{};
};
