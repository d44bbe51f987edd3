#include "midi/devices.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

namespace {

template <std::size_t N>
std::string ProductName(const CHAR (&name)[N]) {
  return std::string(name, std::find(name, name + N, '\0'));
}

}  // namespace

std::vector<std::string> InputDeviceNames() {
  std::vector<std::string> names;
  const UINT count = midiInGetNumDevs();
  for (UINT device = 0; device < count; ++device) {
    MIDIINCAPSA caps = {};
    if (midiInGetDevCapsA(device, &caps, sizeof(caps)) != MMSYSERR_NOERROR) break;
    names.push_back(ProductName(caps.szPname));
  }
  return names;
}

std::vector<std::string> OutputDeviceNames() {
  std::vector<std::string> names;
  const UINT count = midiOutGetNumDevs();
  for (UINT device = 0; device < count; ++device) {
    MIDIOUTCAPSA caps = {};
    if (midiOutGetDevCapsA(device, &caps, sizeof(caps)) != MMSYSERR_NOERROR) break;
    names.push_back(ProductName(caps.szPname));
  }
  return names;
}

int FindStoredDevice(const std::vector<std::string>& names, unsigned number, const std::string& name) {
  if (number < names.size() && (name.empty() || names[number] == name)) return static_cast<int>(number);
  if (name.empty()) return -1;
  const auto found = std::find(names.begin(), names.end(), name);
  return found != names.end() ? static_cast<int>(found - names.begin()) : -1;
}
