// The system's MIDI devices as the program sees them: names by number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "midi/port_id.h"

// The device number a port's stored choice has when no device is chosen.
constexpr std::uint8_t NoDevice = 247;

// Names of the MIDI input (output) devices, item k the name of device k.
// Windows numbers devices without gaps and renumbers them as they come and
// go; a number whose capabilities cannot be read ends the list (a system may
// keep the count it started with and answer past the devices there are).
std::vector<std::string> InputDeviceNames();
std::vector<std::string> OutputDeviceNames();
// Those of the port's kind.
std::vector<std::string> DeviceNamesFor(PortId port);

// The device to open for a port whose stored choice is number and name:
// number itself while its device has that name, or while no name is known;
// otherwise the first device of that name. -1 when there is none.
int FindStoredDevice(const std::vector<std::string>& names, unsigned number, const std::string& name);
