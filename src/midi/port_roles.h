// What each of a unit's four ports is: the one table that the ports, their
// routing, the device watch and the setup dialogs read, so that they cannot
// disagree about a port.
//
// A unit has two paths, each an input and the output it forwards to: the
// DAW's path (from "DAW MIDI In" to the surface) and the surface's path
// (from "Mackie MIDI In" to the DAW).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "midi/port_id.h"

// Which of the two input callbacks an input's events go to.
enum class InputSide : std::uint8_t { None, Daw, Surface };

struct PortRole {
  PortId role;
  // The main unit's name: the registry value its choice is stored under
  // and what is spoken of it (PortName gives every unit's).
  const char* mainName;
  // An extender's name for it, after "Extender n ", which is also the
  // registry value its choice is stored under.
  const char* unitName;
  // Where the port stands when a unit's ports are listed: the dialogs' rows
  // and the order the main unit's stored values are read (and made, when
  // missing). The DAW's input and output, then the surface's.
  std::uint8_t row;
  bool input;
  // An input's path output, the one it forwards to; an output's path input,
  // the one that feeds it.
  PortId partner;
  InputSide side;
  // Only the DAW output speaks the system's reason when it fails to open:
  // the other ports' failures are told by their dialogs.
  bool speaksFailure;
  // Start-up opens the DAW's two ports, then the surface's, so the DAW's
  // input opens before the surface's output it forwards to; what arrives
  // in between is not sent on, as when that output is not chosen at all.
  std::uint8_t openStep;
  // Each path's input closes before its output, so that no callback sends
  // to an output that is closing; the surface's path first.
  std::uint8_t closeStep;
  // A setup dialog's OK opens each path's output before its input, so that
  // no input forwards to an output that is not open yet.
  std::uint8_t applyStep;
  // What an input calls an event code the system should not send, when it
  // speaks of one.
  const char* unknownEvent;
};

// In the order of PortId.
constexpr PortRole kPortRoles[kPortsPerUnit] = {
    {PortId::DawOut, kDawMidiOut, "DAW MIDI Out", 1, false, PortId::SurfaceIn, InputSide::None, true, 0, 1, 2,
     nullptr},
    {PortId::DawIn, kDawMidiIn, "DAW MIDI In", 0, true, PortId::SurfaceOut, InputSide::Daw, false, 1, 2, 1,
     "DAW message"},
    {PortId::SurfaceOut, kMackieMidiOut, "MIDI Out", 3, false, PortId::DawIn, InputSide::None, false, 2, 3, 0,
     nullptr},
    {PortId::SurfaceIn, kMackieMidiIn, "MIDI In", 2, true, PortId::DawOut, InputSide::Surface, false, 3, 0, 3,
     "MIDI event"},
};

// The role of any unit's port.
constexpr const PortRole& RoleData(PortId port) { return kPortRoles[PortIndex(RoleOfPort(port))]; }

constexpr bool IsInputPort(PortId port) { return RoleData(port).input; }

// The same unit's port at the other end of the port's path.
constexpr PortId PathPartner(PortId port) { return UnitPort(UnitOfPort(port), RoleData(port).partner); }

namespace port_roles_detail {
constexpr std::array<PortId, kPortsPerUnit> InStepOrder(std::uint8_t PortRole::*step) {
  std::array<PortId, kPortsPerUnit> order{};
  for (const PortRole& role : kPortRoles) order[role.*step] = role.role;
  return order;
}
}  // namespace port_roles_detail

// The roles in the order a unit's ports are opened at start-up, closed,
// opened by a setup dialog's OK, and listed.
constexpr std::array<PortId, kPortsPerUnit> kOpenOrder = port_roles_detail::InStepOrder(&PortRole::openStep);
constexpr std::array<PortId, kPortsPerUnit> kCloseOrder = port_roles_detail::InStepOrder(&PortRole::closeStep);
constexpr std::array<PortId, kPortsPerUnit> kApplyOrder = port_roles_detail::InStepOrder(&PortRole::applyStep);
constexpr std::array<PortId, kPortsPerUnit> kRowOrder = port_roles_detail::InStepOrder(&PortRole::row);

static_assert(kOpenOrder[0] == PortId::DawOut && kOpenOrder[3] == PortId::SurfaceIn, "open order");
static_assert(kCloseOrder[0] == PortId::SurfaceIn && kCloseOrder[3] == PortId::SurfaceOut, "close order");

namespace port_roles_detail {
// Each path's two ends name each other, and join an input to an output.
constexpr bool PathsAgree() {
  for (const PortRole& role : kPortRoles) {
    const PortRole& partner = kPortRoles[PortIndex(role.partner)];
    if (partner.partner != role.role || partner.input == role.input) return false;
    if (role.input != (role.side != InputSide::None)) return false;
    if (!role.input && role.applyStep > partner.applyStep) return false;
  }
  return true;
}
}  // namespace port_roles_detail
static_assert(port_roles_detail::PathsAgree(), "every path joins one input to one output, opened by a dialog output first");
