// What a surface unit has besides its strips: the description of the
// surface the program mirrors. Every unit has kStrips strips
// (surface/mcu_protocol.h); the main unit also has the master fader, the
// timecode and assignment displays and the keys and LEDs that are no
// strip's, and an extender has its strips alone.
#pragma once

#include <cstddef>

struct UnitKind {
  bool masterFader;
  bool timecodeDisplay;
  bool assignmentDisplay;
  // The keys and LEDs that are no strip's (transport, modes, banks): a
  // unit without them speaks only what lies on its strips, and only its
  // keys make the mode-switch gesture.
  bool globalControls;
};

constexpr UnitKind kMainUnitKind{true, true, true, true};
constexpr UnitKind kExtenderKind{false, false, false, false};

// Unit 0 is the main unit, every other one an extender.
constexpr const UnitKind& KindOfUnit(std::size_t unit) { return unit == 0 ? kMainUnitKind : kExtenderKind; }
