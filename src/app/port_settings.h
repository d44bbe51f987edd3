// Where the main unit's port choices are kept in the current user's
// registry (app/unit_settings.h reads them as any unit's).
#pragma once

#include <cstdint>
#include <string>

#include "midi/devices.h"

// Registry key under HKEY_CURRENT_USER; the value names are the ports'
// names (midi/port_id.h).
constexpr const char* kPortSettingsKey = "SOFTWARE\\Velbrook\\Tallyvox\\MCU";

// Beside each number, the name of the device it chose, under the same value
// name: Windows numbers devices in the order they appear, so after a replug
// the number alone may point at another device.
constexpr const char* kDeviceNamesKey = "SOFTWARE\\Velbrook\\Tallyvox\\Devices";

// The stored number under name; a missing value is created as 247. Reads 0
// when the key can be neither opened nor created.
std::uint32_t ReadPortSetting(const char* name);

// Stores value under name; a failure shows the system's reason in a box
// and gives false.
bool WritePortSetting(const char* name, std::uint32_t value);

// The box that tells why the registry refused a write.
void ShowRegistryFailure(long status);

// The device name stored for the port name; empty when none is (a registry
// from before names were kept) or what is there is not a plain text.
std::string ReadPortDeviceName(const char* name);

// Stores the device chosen for the port name: its number and, once that is
// stored, its name. A name that cannot be stored leaves the port as it was
// before names were kept, so that failure shows nothing of its own.
bool WritePortChoice(const char* name, std::uint32_t value, const std::string& device);
