#include "app/port_settings.h"

#include <windows.h>

namespace {

// A device's name has at most 31 characters (MAXPNAMELEN); a longer stored
// text is no device's name.
constexpr DWORD kDeviceNameLimit = 255;

bool OpenSettingsKey(HKEY* key) {
  return RegCreateKeyExA(HKEY_CURRENT_USER, kPortSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, key, nullptr) == ERROR_SUCCESS;
}

LSTATUS SetDword(HKEY key, const char* name, std::uint32_t value) {
  const DWORD stored = value;
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                        sizeof(stored));
}

}  // namespace

std::uint32_t ReadPortSetting(const char* name) {
  HKEY key = nullptr;
  if (!OpenSettingsKey(&key)) return 0;
  // A value of another type that fits is taken as its raw bytes, low byte
  // first; one that does not fit reads as missing.
  DWORD value = 0;
  DWORD size = sizeof(value);
  std::uint32_t result = 0;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
      ERROR_SUCCESS) {
    result = value;
  } else {
    result = NoDevice;
    SetDword(key, name, NoDevice);
  }
  RegCloseKey(key);
  return result;
}

bool WritePortSetting(const char* name, std::uint32_t value) {
  HKEY key = nullptr;
  if (!OpenSettingsKey(&key)) return false;
  const LSTATUS status = SetDword(key, name, value);
  if (status != ERROR_SUCCESS) ShowRegistryFailure(status);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

std::string ReadPortDeviceName(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDeviceNamesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::string();
  }
  // Anyone may have written anything here: only a text that fits, and only
  // up to its first zero, is a name. The buffer keeps a zero after the
  // longest text it takes, stored with its zero or without.
  char text[kDeviceNameLimit + 1] = {};
  DWORD size = kDeviceNameLimit;
  DWORD type = REG_NONE;
  const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::string();
  return std::string(text);
}

bool WritePortChoice(const char* name, std::uint32_t value, const std::string& device) {
  if (!WritePortSetting(name, value)) return false;
  if (device.empty()) return true;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kDeviceNamesKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return true;
  }
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                 static_cast<DWORD>(device.size() + 1));
  RegCloseKey(key);
  return true;
}

void ShowRegistryFailure(long status) {
  char reason[1024] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(status),
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reason, sizeof(reason), nullptr);
  MessageBoxA(nullptr, reason, "Error saving to the registry", MB_OK | MB_ICONWARNING);
}
