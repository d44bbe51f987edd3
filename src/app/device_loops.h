// One device on two of a unit's ports sends the program's messages round
// in a loop: a loopback cable chosen as both the DAW's input and output
// gives the program back what it sends, and one chosen on the DAW's side
// and the surface's joins the two paths. A fresh set-up that takes the
// first device of every list does exactly that, so the setup dialogs ask
// before they keep such a choice.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>

#include "midi/port_id.h"

// The name of the device each of a unit's ports would have after an OK, in
// the order of PortId; empty for none.
using UnitDevices = std::array<std::string, kPortsPerUnit>;

struct DeviceLoop {
  std::string device;  // empty: no loop
  PortId first = PortId::DawOut;
  PortId second = PortId::DawOut;
};

// Which of the unit's ports a dialog chooses, in the order of PortId; a
// loop between two ports it leaves as they are was asked about when it was
// chosen.
using ChosenPorts = std::array<bool, kPortsPerUnit>;
constexpr ChosenPorts kAllPorts = {true, true, true, true};

// The first loop among the unit's choices that takes in a chosen port: one
// device as both the DAW's input and output, or on a DAW port and a surface
// port. A device on the surface's input and output is how a surface is
// cabled, never a loop.
DeviceLoop FindDeviceLoop(const UnitDevices& devices, const ChosenPorts& chosen);

// With such a loop, a box owned by owner names the device and the two ports
// and asks whether to keep it (No is the default); true when there is none
// or the user keeps it.
bool KeepDeviceLoop(HWND owner, std::size_t unit, const UnitDevices& devices, const ChosenPorts& chosen);
