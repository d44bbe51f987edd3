#include "midi/port_id.h"

namespace {

// In the order of PortId.
constexpr const char* kMainNames[kPortsPerUnit] = {kDawMidiOut, kDawMidiIn, kMackieMidiOut, kMackieMidiIn};
constexpr const char* kExtenderNames[kPortsPerUnit] = {"DAW MIDI Out", "DAW MIDI In", "MIDI Out", "MIDI In"};

}  // namespace

const char* ExtenderPortName(PortId role) { return kExtenderNames[PortIndex(RoleOfPort(role))]; }

std::string PortName(PortId port) {
  const std::size_t unit = UnitOfPort(port);
  if (unit == 0) return kMainNames[PortIndex(port)];
  return "Extender " + std::to_string(unit) + " " + ExtenderPortName(port);
}
