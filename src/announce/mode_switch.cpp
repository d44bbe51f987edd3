#include "announce/mode_switch.h"

GestureOutcome ModeSwitch::See(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (status != kNoteOn) return GestureOutcome{};
  if (data2 == kReleased) return Release(data1);
  if (data2 == kPressed) return Press(data1);
  return GestureOutcome{};
}

GestureOutcome ModeSwitch::Release(std::uint8_t note) {
  GestureOutcome outcome;
  if (note == kToggleKey && keepToggleRelease) {
    keepToggleRelease = false;
    outcome.forward = false;
  }
  if (note != kModeKey) return outcome;
  modeKeyHeld = false;
  if (keepModeRelease) {
    keepModeRelease = false;
    outcome.forward = false;
  } else if (!idMode) {
    dawHoldsModeKey = false;
  }
  return outcome;
}

GestureOutcome ModeSwitch::Press(std::uint8_t note) {
  GestureOutcome outcome;
  if (note == kModeKey) {
    modeKeyHeld = true;
    // In active mode the press goes on to the DAW.
    if (!idMode) dawHoldsModeKey = true;
  }
  if (!modeKeyHeld || note != kToggleKey) return outcome;
  idMode = !idMode;
  outcome.switched = true;
  if (idMode) {
    outcome.releaseModeKey = dawHoldsModeKey;
    dawHoldsModeKey = false;
    keepToggleRelease = false;
    keepModeRelease = false;
  } else {
    outcome.forward = false;
    keepToggleRelease = true;
    keepModeRelease = true;
  }
  return outcome;
}
