// The user's choice of MIDI device for each of the four ports, kept in the
// current user's registry between runs.
#pragma once

#include <cstdint>
#include <string>

#include "midi/port_id.h"

// Device number meaning "no device chosen".
constexpr std::uint8_t NoDevice = 247;

// Registry key under HKEY_CURRENT_USER; the value names are the ports'
// names (midi/port_id.h).
constexpr const char* kPortSettingsKey = "SOFTWARE\\Velbrook\\Tallyvox\\MCU";

// Beside each number, the name of the device it chose, under the same value
// name: Windows numbers devices in the order they appear, so after a replug
// the number alone may point at another device.
constexpr const char* kDeviceNamesKey = "SOFTWARE\\Velbrook\\Tallyvox\\Devices";

// Four stored 32-bit numbers; only their low 8 bits choose a device, so
// everything reads them through the accessors.
struct PortSettings {
  std::uint32_t dawInDevice = 0;
  std::uint32_t dawOutDevice = 0;
  std::uint32_t surfaceInDevice = 0;
  std::uint32_t surfaceOutDevice = 0;

  std::uint8_t DawIn() const { return static_cast<std::uint8_t>(dawInDevice); }
  std::uint8_t DawOut() const { return static_cast<std::uint8_t>(dawOutDevice); }
  std::uint8_t SurfaceIn() const { return static_cast<std::uint8_t>(surfaceInDevice); }
  std::uint8_t SurfaceOut() const { return static_cast<std::uint8_t>(surfaceOutDevice); }
  // The one of the port's role.
  std::uint8_t Device(PortId role) const;
};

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
