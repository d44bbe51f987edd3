// The records in which the program passes a message on from one port to the
// other: a short message of up to three bytes and one system-exclusive piece.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstdint>

class LongMessageOutbox;

// The only status bytes the program interprets: channel 1 only.
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;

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

  // Initialises COM on the sending thread first: the speech server route
  // needs it on the MIDI callback threads, which nothing else initialises.
  MMRESULT Send(HMIDIOUT output) const;
};

constexpr std::size_t kSysExBufferSize = 512;

// One system-exclusive piece exactly as the input port recorded it: the
// bytes the system wrote into a returned receive buffer, and nothing after.
class SysExBuffer {
 public:
  SysExBuffer() : bytes{}, length(0) {}

  // Copies the recorded bytes of a returned receive buffer. False (and the
  // buffer unchanged) when nothing was recorded.
  bool AssignFrom(const std::uint8_t* area, std::uint32_t recorded);

  // Hands the piece to the output through the output's outbox, which keeps
  // it alive until the system has sent it.
  MMRESULT Send(HMIDIOUT output, LongMessageOutbox& outbox) const;

  const std::uint8_t* Data() const { return bytes.data(); }
  std::uint32_t Length() const { return length; }

 private:
  std::array<std::uint8_t, kSysExBufferSize> bytes;
  std::uint32_t length;
};
