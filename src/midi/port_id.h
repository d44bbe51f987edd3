// The ports of the program's surface units and their names: what the user
// hears of a port (its output full, its device gone or back) and what its
// stored choice is called.
//
// Each unit (the main surface, and each extender beside it) has four ports.
// The main unit's are the four PortId values below; unit u's port of a role
// is UnitPort(u, role). How many units there are is the application's
// business: nothing here counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What each role is, and the orders a unit's ports are opened, closed and
// listed in, is the table in midi/port_roles.h.
enum class PortId : std::uint8_t { DawOut, DawIn, SurfaceOut, SurfaceIn };
constexpr std::size_t kPortsPerUnit = 4;

constexpr const char* kDawMidiIn = "DAW MIDI In";
constexpr const char* kDawMidiOut = "DAW MIDI Out";
constexpr const char* kMackieMidiIn = "Mackie MIDI In";
constexpr const char* kMackieMidiOut = "Mackie MIDI Out";

// A unit's port of the role the main unit's port names.
constexpr PortId UnitPort(std::size_t unit, PortId role) {
  return static_cast<PortId>(unit * kPortsPerUnit + static_cast<std::size_t>(role) % kPortsPerUnit);
}
constexpr std::size_t UnitOfPort(PortId port) { return static_cast<std::size_t>(port) / kPortsPerUnit; }
// The main unit's port of the same role.
constexpr PortId RoleOfPort(PortId port) {
  return static_cast<PortId>(static_cast<std::size_t>(port) % kPortsPerUnit);
}
constexpr std::size_t PortIndex(PortId port) { return static_cast<std::size_t>(port); }

// What the user hears a port called: the main unit's ports by the names
// above, extender n's as "Extender n DAW MIDI In", "Extender n DAW MIDI Out",
// "Extender n MIDI In" and "Extender n MIDI Out".
std::string PortName(PortId port);
// The part of an extender's port name after "Extender n ", which is also
// the registry value its choice is stored under.
const char* ExtenderPortName(PortId role);
// "Extender n", for extender n (1 and up).
std::string ExtenderName(std::size_t extender);
