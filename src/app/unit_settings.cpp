#include "app/unit_settings.h"

#include <windows.h>

#include "app/port_settings.h"
#include "midi/port_roles.h"

namespace {

constexpr DWORD kDeviceNameLimit = 255;

// The stored number of a value, when it is a REG_DWORD that chooses a
// device; NoDevice for anything else.
std::uint8_t ReadDeviceNumber(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = REG_NONE;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value) || value >= NoDevice) {
    return NoDevice;
  }
  return static_cast<std::uint8_t>(value);
}

// Only a REG_SZ that fits, up to its first zero, is a name.
std::string ReadDeviceName(HKEY key, const std::string& name) {
  char text[kDeviceNameLimit + 1] = {};
  DWORD size = kDeviceNameLimit;
  DWORD type = REG_NONE;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::string();
  }
  return std::string(text);
}

ExtenderPlace ReadPlace(HKEY key) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = REG_NONE;
  if (RegQueryValueExA(key, kExtenderPlaceValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(value) && value == 0) {
    return ExtenderPlace::Left;
  }
  return ExtenderPlace::Right;
}

LSTATUS WriteDword(HKEY key, const char* name, std::uint32_t value) {
  const DWORD stored = value;
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof(stored));
}

// Opens (creating) an extender's key and hands it to write; a refusal is
// shown with the system's reason.
template <typename Write>
bool WriteToExtenderKey(std::size_t extender, Write write) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, ExtenderKey(extender).c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    status = write(key);
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) ShowRegistryFailure(status);
  return status == ERROR_SUCCESS;
}

}  // namespace

bool UnitSettings::SetUp() const {
  for (std::uint8_t number : device) {
    if (number != NoDevice) return true;
  }
  return false;
}

std::string ExtenderKey(std::size_t extender) { return std::string(kExtendersKey) + "\\" + std::to_string(extender); }

namespace {

UnitSettings ReadMainSettings() {
  UnitSettings settings;
  for (PortId role : kRowOrder) {
    settings.device[PortIndex(role)] = static_cast<std::uint8_t>(ReadPortSetting(RoleData(role).mainName));
  }
  for (PortId role : kRowOrder) settings.deviceName[PortIndex(role)] = ReadPortDeviceName(RoleData(role).mainName);
  return settings;
}

}  // namespace

UnitSettings ReadUnitSettings(std::size_t unit) { return unit == 0 ? ReadMainSettings() : ReadExtenderSettings(unit); }

UnitSettings ReadExtenderSettings(std::size_t extender) {
  UnitSettings settings;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ExtenderKey(extender).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return settings;
  }
  for (std::size_t role = 0; role < kPortsPerUnit; ++role) {
    const char* name = ExtenderPortName(static_cast<PortId>(role));
    settings.device[role] = ReadDeviceNumber(key, name);
    if (settings.device[role] != NoDevice) settings.deviceName[role] = ReadDeviceName(key, std::string(name) + kDeviceNameSuffix);
  }
  settings.place = ReadPlace(key);
  RegCloseKey(key);
  return settings;
}

ExtenderSet ReadAllExtenderSettings() {
  ExtenderSet all;
  for (std::size_t n = 1; n <= kExtenderCount; ++n) all[n - 1] = ReadExtenderSettings(n);
  return all;
}

bool WriteExtenderPort(std::size_t extender, PortId role, std::uint32_t number, const std::string& device) {
  const char* name = ExtenderPortName(role);
  return WriteToExtenderKey(extender, [&](HKEY key) {
    LSTATUS status = WriteDword(key, name, number);
    if (status == ERROR_SUCCESS && !device.empty()) {
      const std::string valueName = std::string(name) + kDeviceNameSuffix;
      status = RegSetValueExA(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                              static_cast<DWORD>(device.size() + 1));
    }
    return status;
  });
}

bool WriteExtenderPlace(std::size_t extender, ExtenderPlace place) {
  return WriteToExtenderKey(
      extender, [&](HKEY key) { return WriteDword(key, kExtenderPlaceValue, static_cast<std::uint32_t>(place)); });
}

bool StorePortChoice(PortId port, std::uint32_t number, const std::string& device) {
  const std::string name = number == NoDevice ? std::string() : device;
  const std::size_t unit = UnitOfPort(port);
  if (unit != 0) return WriteExtenderPort(unit, RoleOfPort(port), number, name);
  return WritePortChoice(PortName(port).c_str(), number, name);
}

std::array<std::uint8_t, kUnitCount> StripsBefore(const ExtenderSet& extenders) {
  std::array<std::uint8_t, kUnitCount> before{};
  std::uint8_t strips = 0;
  auto place = [&](std::size_t unit) {
    before[unit] = strips;
    strips = static_cast<std::uint8_t>(strips + kStrips);
  };
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    if (extenders[n - 1].SetUp() && extenders[n - 1].place == ExtenderPlace::Left) place(n);
  }
  place(0);
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    if (extenders[n - 1].SetUp() && extenders[n - 1].place == ExtenderPlace::Right) place(n);
  }
  // An extender not set up has no strips of its own; it numbers as though
  // it stood right of everything, so nothing it might still say clashes.
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    if (!extenders[n - 1].SetUp()) place(n);
  }
  return before;
}
