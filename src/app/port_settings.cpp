#include "app/port_settings.h"

#include <windows.h>

namespace {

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

void WritePortSetting(const char* name, std::uint32_t value) {
  HKEY key = nullptr;
  if (!OpenSettingsKey(&key)) return;
  const LSTATUS status = SetDword(key, name, value);
  if (status != ERROR_SUCCESS) ShowRegistryFailure(status);
  RegCloseKey(key);
}

void ShowRegistryFailure(long status) {
  char reason[1024] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(status),
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reason, sizeof(reason), nullptr);
  MessageBoxA(nullptr, reason, "Error saving to the registry", MB_OK | MB_ICONWARNING);
}
