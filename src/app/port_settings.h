// The user's choice of MIDI device for each of the four ports, kept in the
// current user's registry between runs.
#pragma once

#include <cstdint>

// Device number meaning "no device chosen".
constexpr std::uint8_t NoDevice = 247;

// Registry key under HKEY_CURRENT_USER and its value names.
constexpr const char* kPortSettingsKey = "SOFTWARE\\Velbrook\\Tallyvox\\MCU";
constexpr const char* kDawMidiIn = "DAW MIDI In";
constexpr const char* kDawMidiOut = "DAW MIDI Out";
constexpr const char* kMackieMidiIn = "Mackie MIDI In";
constexpr const char* kMackieMidiOut = "Mackie MIDI Out";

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
};

// The stored number under name; a missing value is created as 247. Reads 0
// when the key can be neither opened nor created.
std::uint32_t ReadPortSetting(const char* name);

// Stores value under name; a failure shows the system's reason in a box.
void WritePortSetting(const char* name, std::uint32_t value);

// The box that tells why the registry refused a write.
void ShowRegistryFailure(long status);
