// The button LEDs as the DAW sets them with Note On on channel 1, and the
// decoding of every short message the DAW sends towards the surface.
#pragma once

#include <cstdint>

// What one short message from the DAW changed in the mirrors, so that the
// announcing side knows what to speak without decoding the message again.
enum class DawChange : std::uint8_t {
  Nothing,
  Led,                       // the LED of note data1 now holds data2
  LedRepeated,               // the same, which it held already
  TimecodeDigit,
  AssignmentDigit,
  AssignmentDigitRepeated,   // a character the display showed already
  Ring,                      // the ring of V-Pot data1 - kRing1 + 1
  Fader,                     // the fader of the status byte's channel
};

// " off", " flashing", " lit", or " unknown " for any other value.
const char* LedWord(std::uint8_t value);

// Whether an LED shows its button on: lit, or flashing (how some DAWs show
// a soloed track); any other value counts as off.
bool LedOn(std::uint8_t value);
