// The surface units and their stored choices: for each unit, the devices of
// its four ports and, for an extender, its place, kept in the current
// user's registry between runs.
//
// Units are numbered 0 for the main surface and n for extender n; the strips
// are numbered across the units from left to right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "midi/devices.h"
#include "midi/port_id.h"
#include "surface/mcu_protocol.h"

// How many extenders may stand beside the main surface. The extender dialog,
// the stored settings, the ports and the announcer all follow it; a build
// may set another number.
#ifndef TVX_EXTENDERS
#define TVX_EXTENDERS 3
#endif
constexpr std::size_t kExtenderCount = TVX_EXTENDERS;
constexpr std::size_t kUnitCount = 1 + kExtenderCount;
static_assert(kExtenderCount >= 1, "the extender dialog shows at least one extender");

// Extender n's values are under this key + "\n": a REG_DWORD port number
// (NoDevice for none) under each of ExtenderPortName's names, the REG_SZ
// device name under that name + " Device", and REG_DWORD "Place". The main
// unit's are the ports' own names under kPortSettingsKey and
// kDeviceNamesKey (app/port_settings.h).
constexpr const char* kExtendersKey = "SOFTWARE\\Velbrook\\Tallyvox\\Extenders";
constexpr const char* kExtenderPlaceValue = "Place";
constexpr const char* kDeviceNameSuffix = " Device";

enum class ExtenderPlace : std::uint8_t { Left = 0, Right = 1 };

// What any unit has stored, the main unit's as an extender's.
struct UnitSettings {
  // Indexed by the role's PortId.
  std::array<std::uint8_t, kPortsPerUnit> device{NoDevice, NoDevice, NoDevice, NoDevice};
  std::array<std::string, kPortsPerUnit> deviceName{};
  // The main unit's is its own place, the middle: it has none stored.
  ExtenderPlace place = ExtenderPlace::Right;

  std::uint8_t Device(PortId role) const { return device[PortIndex(RoleOfPort(role))]; }
  const std::string& DeviceName(PortId role) const { return deviceName[PortIndex(RoleOfPort(role))]; }
  // An extender with no port chosen is not there: it takes no strips.
  bool SetUp() const;
};

using ExtenderSet = std::array<UnitSettings, kExtenderCount>;

// Any unit's stored choices. The main unit's values are read as they always
// were: a missing one is created as NoDevice and only its low 8 bits choose
// a device; the name beside it is read whatever the number.
UnitSettings ReadUnitSettings(std::size_t unit);
// Extender n's (1 to kExtenderCount) stored choices. Anyone may have written
// anything there: a number of another type or above 255, or at or above
// NoDevice, is no device; a place other than 0 or 1, or none, is the right.
// Nothing is written: without the key there are no extenders.
UnitSettings ReadExtenderSettings(std::size_t extender);
ExtenderSet ReadAllExtenderSettings();

// Stores a port's choice (its number and, when not empty, its device's
// name) and the place. A failure shows the system's reason in a box and
// gives false.
bool WriteExtenderPort(std::size_t extender, PortId role, std::uint32_t number, const std::string& device);
bool WriteExtenderPlace(std::size_t extender, ExtenderPlace place);

// Stores any unit's port choice where that unit's choices are kept: the
// main unit's under the ports' own names, an extender's under its key. The
// device's name is stored beside a number, never beside NoDevice.
bool StorePortChoice(PortId port, std::uint32_t number, const std::string& device);

// How many strips are left of each unit (index 0 the main unit): the
// extenders placed left in their numbers' order, the main unit, then the
// extenders placed right in their numbers' order. One not set up takes none.
std::array<std::uint8_t, kUnitCount> StripsBefore(const ExtenderSet& extenders);

// The registry key of extender n, below HKEY_CURRENT_USER.
std::string ExtenderKey(std::size_t extender);
