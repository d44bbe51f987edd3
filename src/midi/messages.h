// The records in which the program passes a message on from one port to the
// other, and the sizes the input and output sides share.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;

// A system-exclusive transmission arrives in receive buffers of this size and
// goes out piece by piece, one piece per returned buffer.
constexpr std::size_t kSysExPieceSize = 512;

struct MidiShortMessage {
  std::uint8_t status;
  std::uint8_t data1;
  std::uint8_t data2;

  MidiShortMessage(std::uint8_t s, std::uint8_t d1, std::uint8_t d2)
      : status(s), data1(d1), data2(d2) {}

  // MIM_DATA carries the message in the low three bytes of param1.
  static MidiShortMessage FromPacked(DWORD_PTR packed) {
    return MidiShortMessage(static_cast<std::uint8_t>(packed & 0xFF),
                            static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                            static_cast<std::uint8_t>((packed >> 16) & 0xFF));
  }

  DWORD Packed() const {
    return static_cast<DWORD>(status) | (static_cast<DWORD>(data1) << 8) |
           (static_cast<DWORD>(data2) << 16);
  }

  // A null output (a port that is not open) sends nothing and gives an error.
  MMRESULT Send(HMIDIOUT output) const;
};
