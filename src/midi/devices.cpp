#include "midi/devices.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

#include "midi/port_roles.h"

namespace {

template <std::size_t N>
std::string ProductName(const CHAR (&name)[N]) {
  return std::string(name, std::find(name, name + N, '\0'));
}

// Both kinds of device alike: Caps is the kind's capabilities record.
template <typename Caps, typename GetCaps>
std::vector<std::string> DeviceNames(UINT count, GetCaps getCaps) {
  std::vector<std::string> names;
  for (UINT device = 0; device < count; ++device) {
    Caps caps = {};
    if (getCaps(device, &caps, sizeof(caps)) != MMSYSERR_NOERROR) break;
    names.push_back(ProductName(caps.szPname));
  }
  return names;
}

}  // namespace

std::vector<std::string> InputDeviceNames() { return DeviceNames<MIDIINCAPSA>(midiInGetNumDevs(), midiInGetDevCapsA); }

std::vector<std::string> OutputDeviceNames() {
  return DeviceNames<MIDIOUTCAPSA>(midiOutGetNumDevs(), midiOutGetDevCapsA);
}

int FindStoredDevice(const std::vector<std::string>& names, unsigned number, const std::string& name) {
  if (number < names.size() && (name.empty() || names[number] == name)) return static_cast<int>(number);
  if (name.empty()) return -1;
  const auto found = std::find(names.begin(), names.end(), name);
  return found != names.end() ? static_cast<int>(found - names.begin()) : -1;
}

std::vector<std::string> DeviceNamesFor(PortId port) {
  return RoleData(port).input ? InputDeviceNames() : OutputDeviceNames();
}
