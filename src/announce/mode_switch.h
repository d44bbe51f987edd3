// The gesture that switches between active mode and ID mode: hold the mode
// key (note 70, "M3/Control" on the original layout, Shift on a Mackie
// Control Pro) and press the toggle key (note 93, Stop).
//
// The gesture leaves no key held in the DAW and starts nothing there: the
// mode key's press reaches the DAW before the program can know it begins
// the gesture, so entering ID mode sends the DAW that key's release; and
// the keys of the leaving gesture (the toggle key's press and release, the
// mode key's release) do not reach the DAW at all.
//
// Only the surface's input callback uses it, one message at a time.
#pragma once

#include <cstdint>

#include "surface/mcu_protocol.h"

// What the switch made of one short message from the surface.
struct GestureOutcome {
  bool switched = false;        // the mode changed with this message
  bool forward = true;          // in active mode: the message reaches the DAW
  bool releaseModeKey = false;  // ID mode was entered: the DAW gets the mode key's release
};

class ModeSwitch {
 public:
  static constexpr std::uint8_t kModeKey = kM3Control;
  static constexpr std::uint8_t kToggleKey = kStop;

  GestureOutcome See(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  bool InIdMode() const { return idMode; }

 private:
  GestureOutcome Release(std::uint8_t note);
  GestureOutcome Press(std::uint8_t note);

  bool idMode = false;
  bool modeKeyHeld = false;
  // The DAW saw the mode key pressed and not yet released.
  bool dawHoldsModeKey = false;
  // Releases of the leaving gesture still to come, kept from the DAW.
  bool keepToggleRelease = false;
  bool keepModeRelease = false;
};
