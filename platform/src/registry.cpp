// advapi32: the current user's registry, as far as the program's own key.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "standin.h"

struct StandInKey {
  std::string path;
};

namespace {

// The simulator's "registry" command speaks of the program's key; its
// "setting" command of the other keys under the program's own.
const char* const kProgramKey = "SOFTWARE\\Velbrook\\Tallyvox\\MCU";
const char* const kSettingsRoot = "SOFTWARE\\Velbrook\\Tallyvox\\";

struct Value {
  std::string name;  // as first written
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> bytes;
};

std::mutex registryMutex;
// Key paths and value names compare without regard to case, as on Windows.
std::map<std::string, std::map<std::string, Value>> keys;
bool unavailable = false;
bool writeFails = false;
StandInKey openKeys[4];
std::size_t nextKey = 0;

std::string Folded(const std::string& text) {
  std::string folded = text;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

// What follows the settings root when path is one of the program's other
// keys, a word or words joined by backslashes (Extenders\1), as the
// scenario's `setting` names it; empty otherwise.
std::string SettingsKeyOf(const std::string& path) {
  const std::string root = Folded(kSettingsRoot);
  const std::string folded = Folded(path);
  if (folded.compare(0, root.size(), root) != 0 || folded == Folded(kProgramKey)) return std::string();
  return path.substr(root.size());
}

// The trace line of a value written: `registry` under the program's key,
// `setting` under its other keys; empty for anything else.
std::string WriteLine(const std::string& path, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  std::string value;
  if (type == REG_DWORD && size == 4) {
    DWORD number = 0;
    std::memcpy(&number, data, 4);
    value = std::to_string(number);
  } else if (type == REG_SZ) {
    value = standin::Quote(std::string(reinterpret_cast<const char*>(data), std::find(data, data + size, 0) - data));
  }
  if (value.empty()) return std::string();
  if (Folded(path) == Folded(kProgramKey)) {
    return type == REG_DWORD ? "registry " + standin::Quote(name) + " " + value : std::string();
  }
  const std::string key = SettingsKeyOf(path);
  return key.empty() ? std::string() : "setting " + key + " " + standin::Quote(name) + " " + value;
}

bool ValidKey(HKEY key) {
  return key >= openKeys && key < openKeys + sizeof(openKeys) / sizeof(openKeys[0]);
}

void StoreValue(const std::string& path, const std::string& name, DWORD type,
                const std::vector<std::uint8_t>& bytes) {
  Value& value = keys[Folded(path)][Folded(name)];
  if (value.name.empty()) value.name = name;
  value.type = type;
  value.bytes = bytes;
}

}  // namespace

namespace standin {

void SetRegistryDword(const std::string& name, DWORD value) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  SetRegistryValue(name, REG_DWORD, bytes);
}

void SetRegistryValue(const std::string& name, DWORD type, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(registryMutex);
  StoreValue(kProgramKey, name, type, bytes);
}

void SetRegistryUnavailable(bool value) {
  std::lock_guard<std::mutex> lock(registryMutex);
  unavailable = value;
}

void SetRegistryWriteFails(bool value) {
  std::lock_guard<std::mutex> lock(registryMutex);
  writeFails = value;
}

void SetSetting(const std::string& key, const std::string& name, DWORD type, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(registryMutex);
  StoreValue(kSettingsRoot + key, name, type, bytes);
}

bool SettingText(const std::string& key, const std::string& name, std::string* text) {
  std::lock_guard<std::mutex> lock(registryMutex);
  const auto found = keys.find(Folded(kSettingsRoot + key));
  if (found == keys.end()) return false;
  const auto value = found->second.find(Folded(name));
  if (value == found->second.end() || value->second.type != REG_SZ) return false;
  const std::vector<std::uint8_t>& bytes = value->second.bytes;
  text->assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
  return true;
}

bool RegistryDword(const std::string& name, DWORD* result) {
  std::lock_guard<std::mutex> lock(registryMutex);
  const auto key = keys.find(Folded(kProgramKey));
  if (key == keys.end()) return false;
  const auto value = key->second.find(Folded(name));
  if (value == key->second.end()) return false;
  DWORD raw = 0;
  std::memcpy(&raw, value->second.bytes.data(), std::min<std::size_t>(4, value->second.bytes.size()));
  *result = raw;
  return true;
}

namespace detail {
void ResetRegistry() {
  std::lock_guard<std::mutex> lock(registryMutex);
  keys.clear();
  unavailable = false;
  writeFails = false;
}
}  // namespace detail
}  // namespace standin

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition) {
  (void)reserved;
  (void)keyClass;
  (void)options;
  (void)desired;
  (void)security;
  (void)disposition;
  std::lock_guard<std::mutex> lock(registryMutex);
  if (key != HKEY_CURRENT_USER || subKey == nullptr || result == nullptr) return ERROR_ACCESS_DENIED;
  if (unavailable) return ERROR_ACCESS_DENIED;
  keys[Folded(subKey)];
  StandInKey* opened = &openKeys[nextKey];
  nextKey = (nextKey + 1) % (sizeof(openKeys) / sizeof(openKeys[0]));
  opened->path = subKey;
  *result = opened;
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  (void)options;
  (void)desired;
  std::lock_guard<std::mutex> lock(registryMutex);
  if (key != HKEY_CURRENT_USER || subKey == nullptr || result == nullptr) return ERROR_ACCESS_DENIED;
  if (unavailable) return ERROR_ACCESS_DENIED;
  if (keys.find(Folded(subKey)) == keys.end()) return ERROR_FILE_NOT_FOUND;
  StandInKey* opened = &openKeys[nextKey];
  nextKey = (nextKey + 1) % (sizeof(openKeys) / sizeof(openKeys[0]));
  opened->path = subKey;
  *result = opened;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  (void)reserved;
  std::lock_guard<std::mutex> lock(registryMutex);
  if (!ValidKey(key)) return ERROR_ACCESS_DENIED;
  const auto& values = keys[Folded(key->path)];
  const auto found = values.find(Folded(name != nullptr ? name : ""));
  if (found == values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& value = found->second;
  const DWORD needed = static_cast<DWORD>(value.bytes.size());
  if (type != nullptr) *type = value.type;
  if (data != nullptr) {
    if (size == nullptr || *size < needed) {
      if (size != nullptr) *size = needed;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.bytes.data(), needed);
  }
  if (size != nullptr) *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size) {
  (void)reserved;
  std::string line;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    if (!ValidKey(key)) return ERROR_ACCESS_DENIED;
    if (writeFails) return ERROR_ACCESS_DENIED;
    const std::string valueName = name != nullptr ? name : "";
    StoreValue(key->path, valueName, type, std::vector<std::uint8_t>(data, data + size));
    if (standin::TraceEnabled()) line = WriteLine(key->path, valueName, type, data, size);
  }
  if (!line.empty()) standin::Trace(line);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) { return ValidKey(key) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; }
