// The Mackie Control protocol as far as this program reads it. Every number
// the program takes from the protocol is named here once, in hex as the
// protocol's messages carry it, and every table of notes, controllers and
// LED values uses these names.
//
// A button sends a Note On on channel 1 when it is pressed and again when it
// is released; the DAW lights the button's LED with a Note On of the same
// note. The rotary controls and the 7-segment characters use control
// changes on channel 1, and the LCD is written with system-exclusive
// messages.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Status bytes -----------------------------------------------------------

// The only status bytes the program interprets: channel 1 only.
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;
// A key's release may come as a Note Off instead of a Note On of velocity 0.
constexpr std::uint8_t kNoteOff = 0x80;

// --- Channel strips ---------------------------------------------------------

constexpr int kStrips = 8;

// Each row of strip controls is eight consecutive numbers, channel 1's first.
constexpr std::uint8_t LastOfStrips(std::uint8_t first) {
  return static_cast<std::uint8_t>(first + kStrips - 1);
}
// The channel (1 to 8) of a strip control, given the number of channel 1's.
constexpr int StripOf(std::uint8_t number, std::uint8_t first) { return number - first + 1; }

// --- Velocity of a button's Note On from the surface ------------------------

constexpr std::uint8_t kPressed = 0x7F;
constexpr std::uint8_t kReleased = 0x00;

// --- LED values: the velocity of the DAW's Note On for a button ------------

using LedState = std::uint8_t;
constexpr LedState kLedOff = 0x00;
constexpr LedState kLedFlashing = 0x01;
constexpr LedState kLedLit = 0x7F;

// One LED state per note number.
constexpr std::size_t kLedCount = 128;

// --- Notes ------------------------------------------------------------------

// The four rows of strip buttons.
constexpr std::uint8_t kRecordArm1 = 0x00;
constexpr std::uint8_t kRecordArm8 = LastOfStrips(kRecordArm1);
constexpr std::uint8_t kSolo1 = 0x08;
constexpr std::uint8_t kSolo8 = LastOfStrips(kSolo1);
constexpr std::uint8_t kMute1 = 0x10;
constexpr std::uint8_t kMute8 = LastOfStrips(kMute1);
constexpr std::uint8_t kSelect1 = 0x18;
constexpr std::uint8_t kSelect8 = LastOfStrips(kSelect1);
// The V-Pots' push switches.
constexpr std::uint8_t kVPotPush1 = 0x20;
constexpr std::uint8_t kVPotPush8 = LastOfStrips(kVPotPush1);

// The six assignment buttons.
constexpr std::uint8_t kAssignable1 = 0x28;
constexpr std::uint8_t kAssignable2 = 0x29;
constexpr std::uint8_t kPan = 0x2A;
constexpr std::uint8_t kPlugIns = 0x2B;
constexpr std::uint8_t kEq = 0x2C;
constexpr std::uint8_t kDynamics = 0x2D;

constexpr std::uint8_t kBankLeft = 0x2E;
constexpr std::uint8_t kBankRight = 0x2F;
constexpr std::uint8_t kChannelLeft = 0x30;
constexpr std::uint8_t kChannelRight = 0x31;
constexpr std::uint8_t kFlip = 0x32;
constexpr std::uint8_t kEdit = 0x33;
constexpr std::uint8_t kNameValue = 0x34;
constexpr std::uint8_t kSmpteBeats = 0x35;

constexpr std::uint8_t kFunction1 = 0x36;
constexpr std::uint8_t kFunction16 = 0x45;

// The modifier keys.
constexpr std::uint8_t kM3Control = 0x46;
constexpr std::uint8_t kM2Option = 0x47;
constexpr std::uint8_t kM4AltSnapshot = 0x48;
constexpr std::uint8_t kM1Shift = 0x49;

// The automation keys and the utility keys.
constexpr std::uint8_t kReadOff = 0x4A;
constexpr std::uint8_t kWrite = 0x4B;
constexpr std::uint8_t kUndo = 0x4C;
constexpr std::uint8_t kSave = 0x4D;
constexpr std::uint8_t kTouch = 0x4E;
constexpr std::uint8_t kRedo = 0x4F;
constexpr std::uint8_t kFaderGroup = 0x50;
constexpr std::uint8_t kClearSolo = 0x51;
constexpr std::uint8_t kMarker = 0x52;
constexpr std::uint8_t kMixer = 0x53;

// The locate keys: "Less Than From" to "Loop".
constexpr std::uint8_t kLessThanFrom = 0x54;
constexpr std::uint8_t kFromGreaterThan = 0x55;
constexpr std::uint8_t kEnd = 0x56;
constexpr std::uint8_t kPI = 0x57;
constexpr std::uint8_t kPO = 0x58;
constexpr std::uint8_t kLoop = 0x59;
constexpr std::uint8_t kHome = 0x5A;

// The transport keys.
constexpr std::uint8_t kRewind = 0x5B;
constexpr std::uint8_t kFastForward = 0x5C;
constexpr std::uint8_t kStop = 0x5D;
constexpr std::uint8_t kPlay = 0x5E;
constexpr std::uint8_t kRecord = 0x5F;

// The cursor keys, zoom and scrub.
constexpr std::uint8_t kUpArrow = 0x60;
constexpr std::uint8_t kDownArrow = 0x61;
constexpr std::uint8_t kLeftArrow = 0x62;
constexpr std::uint8_t kRightArrow = 0x63;
constexpr std::uint8_t kZoom = 0x64;
constexpr std::uint8_t kScrub = 0x65;

// The faders' touch sensors, the eight strips' and the master fader's.
constexpr std::uint8_t kFaderTouch1 = 0x68;
constexpr std::uint8_t kFaderTouch8 = LastOfStrips(kFaderTouch1);
constexpr std::uint8_t kMasterFaderTouch = 0x70;

// Whether a note belongs to one of the eight strips (its buttons, its V-Pot's
// push, its fader's touch), which an extender has as the main unit does;
// every other note is a key or LED of the main unit's alone.
constexpr bool IsStripNote(std::uint8_t note) {
  return note <= kVPotPush8 || (note >= kFaderTouch1 && note <= kFaderTouch8);
}

// LEDs without a button of their own.
constexpr std::uint8_t kSmpteLed = 0x71;
constexpr std::uint8_t kBeatsLed = 0x72;
constexpr std::uint8_t kRudeSoloLed = 0x73;

// --- Faders -----------------------------------------------------------------

// A fader's position travels as pitch bend, one MIDI channel per strip and
// the ninth for the master fader: data1 the low 7 bits, data2 the high 7 of
// a 14-bit position, 0 at the bottom.
constexpr std::uint8_t kFader1 = 0xE0;
constexpr std::uint8_t kFader8 = LastOfStrips(kFader1);
constexpr std::uint8_t kMasterFader = 0xE8;
// The eight strips' faders and the master fader; the master is fader 9.
constexpr int kFaders = kStrips + 1;
constexpr int kMasterFaderNumber = kFaders;
constexpr std::uint16_t kFaderTop = 0x3FFF;

// --- Controllers ------------------------------------------------------------

// The V-Pots: the value says the direction and speed of a turn.
constexpr std::uint8_t kVPot1 = 0x10;
constexpr std::uint8_t kVPot8 = LastOfStrips(kVPot1);
constexpr std::uint8_t kJogWheel = 0x3C;

// The V-Pots' LED rings, set by the DAW: bits 0 to 3 the position (0 to 11,
// 0 all dark), bits 4 and 5 the mode, bit 6 the centre LED.
constexpr std::uint8_t kRing1 = 0x30;
constexpr std::uint8_t kRing8 = LastOfStrips(kRing1);
constexpr std::uint8_t kRingPositionBits = 0x0F;
constexpr std::uint8_t kRingModeShift = 4;
constexpr std::uint8_t kRingModeBits = 0x03;
constexpr std::uint8_t kRingLastPosition = 11;
constexpr std::uint8_t kRingDotMode = 0;
constexpr std::uint8_t kRingBoostCutMode = 1;
constexpr std::uint8_t kRingWrapMode = 2;
constexpr std::uint8_t kRingSpreadMode = 3;

// The 7-segment characters, set by the DAW: timecode positions 1 to 10 (the
// rightmost first) and the two assignment positions, the high one first.
constexpr std::size_t kTimecodeDigits = 10;
constexpr std::uint8_t kTimecodeDigit1 = 0x40;
constexpr std::uint8_t kTimecodeDigit10 = static_cast<std::uint8_t>(kTimecodeDigit1 + kTimecodeDigits - 1);
constexpr std::size_t kAssignDigits = 2;
constexpr std::uint8_t kAssignmentHigh = 0x4B;
constexpr std::uint8_t kAssignmentLow = 0x4A;

// --- LCD --------------------------------------------------------------------

// An LCD write: F0 00 00 66 dd 12 oo text... F7, where dd is the device
// byte and oo the first position written.
constexpr std::uint8_t kLcdHeader[] = {0xF0, 0x00, 0x00, 0x66};
// 14 (hex) addresses a Mackie Control, 15 its extender; a Logic Control and
// its extender are addressed as 10 and 11. Each unit has its own ports, so a
// unit's mirror takes a write with any of these, whatever the DAW thinks the
// unit is.
constexpr std::uint8_t kMainUnitDevice = 0x14;
constexpr std::uint8_t kExtenderDevice = 0x15;
constexpr std::uint8_t kLcdDevices[] = {kMainUnitDevice, kExtenderDevice, 0x10, 0x11};
constexpr std::uint8_t kLcdWriteCommand = 0x12;
constexpr std::size_t kLcdDeviceIndex = sizeof(kLcdHeader);
constexpr std::size_t kLcdCommandIndex = kLcdDeviceIndex + 1;
constexpr std::size_t kLcdOffsetIndex = kLcdCommandIndex + 1;
constexpr std::size_t kLcdTextIndex = kLcdOffsetIndex + 1;

// Two rows, one run of positions: 0 to 55 the upper row, 56 to 111 the
// lower one, so a write that passes 55 goes on at 56. Each row holds one
// 7-character column per strip.
constexpr std::size_t kLcdRows = 2;
constexpr std::size_t kLcdColumnWidth = 7;
constexpr std::size_t kLcdRowLength = kStrips * kLcdColumnWidth;
constexpr std::size_t kLcdSize = kLcdRows * kLcdRowLength;
