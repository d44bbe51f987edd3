#include "app/device_loops.h"

namespace {

bool DawSide(PortId role) { return role == PortId::DawIn || role == PortId::DawOut; }

// The pairs in the order they are looked at: the DAW's own two ports first,
// the loop a loopback cable makes.
constexpr PortId kRoles[] = {PortId::DawIn, PortId::DawOut, PortId::SurfaceOut, PortId::SurfaceIn};

bool Loops(PortId a, PortId b) { return a != b && (DawSide(a) || DawSide(b)); }

}  // namespace

DeviceLoop FindDeviceLoop(const UnitDevices& devices, const ChosenPorts& chosen) {
  for (std::size_t i = 0; i < kPortsPerUnit; ++i) {
    for (std::size_t j = i + 1; j < kPortsPerUnit; ++j) {
      const std::size_t a = PortIndex(kRoles[i]);
      const std::size_t b = PortIndex(kRoles[j]);
      if (!chosen[a] && !chosen[b]) continue;
      if (devices[a].empty() || devices[a] != devices[b] || !Loops(kRoles[i], kRoles[j])) continue;
      return DeviceLoop{devices[a], kRoles[i], kRoles[j]};
    }
  }
  return DeviceLoop{};
}

bool KeepDeviceLoop(HWND owner, std::size_t unit, const UnitDevices& devices, const ChosenPorts& chosen) {
  const DeviceLoop loop = FindDeviceLoop(devices, chosen);
  if (loop.device.empty()) return true;
  const std::string text = "The device \"" + loop.device + "\" is chosen for both " +
                           PortName(UnitPort(unit, loop.first)) + " and " + PortName(UnitPort(unit, loop.second)) +
                           ". Unless these are two separate jacks of one interface, the program's messages "
                           "would go round in a loop. Keep this choice?";
  return MessageBoxA(owner, text.c_str(), "Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}
