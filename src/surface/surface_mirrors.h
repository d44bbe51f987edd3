// What the DAW shows on the surface, as the program last saw it: the
// two-row LCD, the button LEDs and the two 7-segment displays, with the
// decoding of the DAW's messages into them.
//
// Only the DAW's input callback writes; the surface's callback and the
// speech side read. Each position is an atomic byte, so a reader may see a
// mix of old and new characters, never a torn one. Nothing here speaks or
// shows anything: what a message changed is returned to the caller.
#pragma once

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

  // One short message from the DAW: an LED (Note On, channel 1) or a
  // 7-segment character (a control change, channel 1).
  DawChange MirrorDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  DawChange UpdateSegmentDigit(std::uint8_t controller, std::uint8_t value);
  // Stores an LCD write that arrived whole in one receive buffer. Allocates
  // nothing: it runs inside the MIDI callback.
  void UpdateLcd(const std::uint8_t* message, std::uint32_t length);

  static bool ValidColumn(int column) { return column >= 1 && column <= kStrips; }
  // " " + the column's 7 upper-row characters + " " + its 7 lower-row ones;
  // positions holding 0 add nothing. A valid column (1 to 8) only.
  std::string ColumnText(int column) const;
  LedState Led(std::uint8_t note) const { return ledStates.Load(note); }
  // The number that identifies the two assignment characters, as the
  // custom names file's AssignID gives it.
  int AssignmentKey() const;
  // The ten timecode characters, spoken from position 10 down to 1.
  std::string TimecodeText() const;

  PackedAtomicBytes<kLcdSize> lcdRows;
  AtomicBytes<kLedCount> ledStates;
  AtomicBytes<kTimecodeDigits> timecodeDigits;
  AtomicBytes<kAssignDigits> assignDigits;
};
