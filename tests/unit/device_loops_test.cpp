#include <gtest/gtest.h>

#include <string>

#include "app/device_loops.h"

namespace {

// Devices in the order of PortId: DAW MIDI Out, DAW MIDI In, Mackie MIDI
// Out, Mackie MIDI In.
struct LoopCase {
  const char* what;
  UnitDevices devices;
  ChosenPorts chosen;
  const char* device;  // empty: no loop
  PortId first;
  PortId second;
};

constexpr ChosenPorts kDawPath = {false, true, true, false};     // DAW setup: DAW MIDI In, Mackie MIDI Out
constexpr ChosenPorts kSurfacePath = {true, false, false, true};  // Button setup: Mackie MIDI In, DAW MIDI Out

TEST(DeviceLoops, OneDeviceOnPortsThatMustStayApartIsFound) {
  const LoopCase cases[] = {
      {"all apart", {"loop 1", "loop 2", "MCU out", "MCU in"}, kAllPorts, "", PortId::DawOut, PortId::DawOut},
      {"the surface's own two jacks", {"loop 1", "loop 2", "MCU", "MCU"}, kAllPorts, "", PortId::DawOut,
       PortId::DawOut},
      {"one cable as the DAW's input and output", {"loop", "loop", "MCU", "MCU"}, kAllPorts, "loop", PortId::DawIn,
       PortId::DawOut},
      {"the DAW's input is the surface's output", {"loop 2", "loop", "loop", "MCU"}, kAllPorts, "loop",
       PortId::DawIn, PortId::SurfaceOut},
      {"the DAW's output is the surface's input", {"loop", "loop 2", "MCU", "loop"}, kAllPorts, "loop",
       PortId::DawOut, PortId::SurfaceIn},
      {"no device is never a loop", {"", "", "", ""}, kAllPorts, "", PortId::DawOut, PortId::DawOut},
      {"names differing only in case are two devices", {"Loop", "loop", "MCU", "MCU"}, kAllPorts, "",
       PortId::DawOut, PortId::DawOut},
      {"a loop with one port the dialog chooses", {"loop", "loop", "MCU", "MCU"}, kDawPath, "loop",
       PortId::DawIn, PortId::DawOut},
      {"a loop of ports the dialog leaves alone is not asked again", {"x", "loop", "loop", "y"}, kSurfacePath, "", PortId::DawOut, PortId::DawOut},
      {"the first loop in the DAW's order wins", {"loop", "loop", "loop", "MCU"}, kAllPorts, "loop", PortId::DawIn,
       PortId::DawOut},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DeviceLoop loop = FindDeviceLoop(c.devices, c.chosen);
    EXPECT_EQ(loop.device, std::string(c.device));
    if (loop.device.empty()) continue;
    EXPECT_EQ(loop.first, c.first);
    EXPECT_EQ(loop.second, c.second);
  }
}

}  // namespace
