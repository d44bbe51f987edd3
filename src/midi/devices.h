// The system's MIDI devices as the program sees them: names by number.
#pragma once

#include <string>
#include <vector>

// Names of the MIDI input (output) devices, item k the name of device k.
// Windows numbers devices without gaps and renumbers them as they come and
// go; a number whose capabilities cannot be read ends the list (Wine keeps
// the count it started with and answers past the devices there are).
std::vector<std::string> InputDeviceNames();
std::vector<std::string> OutputDeviceNames();

// The device to open for a port whose stored choice is number and name:
// number itself while its device has that name, or while no name is known;
// otherwise the first device of that name. -1 when there is none.
int FindStoredDevice(const std::vector<std::string>& names, unsigned number, const std::string& name);
