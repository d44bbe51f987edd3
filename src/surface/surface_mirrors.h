// What the DAW shows on the surface, as the program last saw it: the
// two-row LCD, the button LEDs, the two 7-segment displays, the V-Pots'
// rings and the faders, with the decoding of the DAW's messages into them.
//
// Only the DAW's input callback writes, but for the faders, which the
// surface's callback writes too as the user moves them; the callbacks and
// the speech side read. Each position is an atomic byte, so a reader may see a
// mix of old and new characters, never a torn one. Nothing here speaks or
// shows anything: what a message changed is returned to the caller.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "surface/atomic_bytes.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"

class SurfaceMirrors {
 public:
  // Before the DAW has written anything: the LCD holds 1A everywhere but
  // the last position of each row (0), every LED is off, both 7-segment
  // displays are blank.
  SurfaceMirrors();
  SurfaceMirrors(const SurfaceMirrors&) = delete;
  SurfaceMirrors& operator=(const SurfaceMirrors&) = delete;

  // Back to what it holds before the DAW has written anything; only while
  // no callback writes to it.
  void Clear();

  // One short message from the DAW: an LED (Note On, channel 1), a
  // 7-segment character or a ring (control changes, channel 1), or a fader
  // position (pitch bend, channels 1 to 9).
  DawChange MirrorDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // One short message from the surface: true when it moved a fader.
  bool MirrorSurfaceMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  DawChange UpdateSegmentDigit(std::uint8_t controller, std::uint8_t value);
  // Stores an LCD write that arrived whole in one receive buffer. Allocates
  // nothing: it runs inside the MIDI callback.
  void UpdateLcd(const std::uint8_t* message, std::uint32_t length);

  // " " + the column's 7 upper-row characters + " " + its 7 lower-row ones;
  // positions holding 0 add nothing. Each row's part is read as UTF-8 where
  // it holds UTF-8 (surface/lcd_text.h). A column from 1 to 8 only.
  std::string ColumnText(int column) const;
  LedState Led(std::uint8_t note) const { return ledStates.Load(note); }
  // The number that identifies the two assignment characters, as the
  // custom names file's AssignID gives it.
  int AssignmentKey() const;
  // The ten timecode characters, spoken from position 10 down to 1.
  std::string TimecodeText() const;
  // A strip's (1 to 8) ring value as the DAW set it.
  std::uint8_t Ring(int strip) const { return rings.Load(static_cast<std::size_t>(strip - 1)); }
  // A fader's (1 to 9) 14-bit position.
  std::uint16_t FaderPosition(int fader) const;
  // One row (0 the upper, 1 the lower) of a strip's column (1 to 8),
  // positions holding 0 left out, the bytes as they stand.
  std::string ColumnRow(int column, std::size_t row) const;
  // One of the two assignment characters (0 the left one) as the DAW set it.
  std::uint8_t AssignmentDigit(std::size_t position) const { return assignDigits.Load(position); }

  // What giving a surface back its display needs (surface/mirror_restore.h).
  // One LCD position (0 to kLcdSize - 1) as stored.
  std::uint8_t LcdPosition(std::size_t position) const { return lcdRows.Load(position); }
  // The device byte of the DAW's last LCD write, or 0 before its first.
  std::uint8_t LcdDevice() const { return lcdDevice.load(std::memory_order_relaxed); }
  // A 7-segment character by its controller (kTimecodeDigit1 to
  // kAssignmentHigh): whether the DAW ever set it, and its value.
  bool SegmentWritten(std::uint8_t controller) const;
  // Whether the DAW ever set a strip's (1 to 8) ring, and whether the DAW
  // or the user ever moved a fader (1 to 9): a surface that comes back is
  // given only what was shown on it.
  bool RingWritten(int strip) const { return ringsWritten.Load(static_cast<std::size_t>(strip - 1)) != 0; }
  bool FaderWritten(int fader) const;
  std::uint8_t Segment(std::uint8_t controller) const;

 private:
  void StoreFader(int fader, std::uint8_t low, std::uint8_t high);

  PackedAtomicBytes<kLcdSize> lcdRows;
  AtomicBytes<kLedCount> ledStates;
  AtomicBytes<kTimecodeDigits> timecodeDigits;
  AtomicBytes<kAssignDigits> assignDigits;
  // 1 for each 7-segment character the DAW has set, by controller from
  // kTimecodeDigit1: a blank it never sent is not sent back.
  AtomicBytes<kTimecodeDigits + kAssignDigits> segmentsWritten;
  std::atomic<std::uint8_t> lcdDevice{0};
  AtomicBytes<kStrips> rings;
  AtomicBytes<kStrips> ringsWritten;
  // Four bytes a fader: its low and high halves, 1 once it was ever set,
  // and one unused.
  PackedAtomicBytes<4 * kFaders> faderPositions;
};
