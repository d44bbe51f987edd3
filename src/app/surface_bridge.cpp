#include "app/surface_bridge.h"

#include <windows.h>

SurfaceBridge* theBridge = nullptr;

SurfaceBridge::SurfaceBridge() {
  // Relative to the current directory, not to the program's folder.
  if (!LoadCustomNames(".\\TVX.xml", customNames, speech)) {
    MessageBoxA(nullptr, "No custom button names loaded.", "Error", MB_OK | MB_ICONWARNING);
  }
}

SurfaceBridge::~SurfaceBridge() = default;

void DestroyBridge() {
  delete theBridge;
  theBridge = nullptr;
}

const PortSettings& SurfaceBridge::LoadPortSettings() {
  portSettings.dawInDevice = ReadPortSetting(kDawMidiIn);
  portSettings.dawOutDevice = ReadPortSetting(kDawMidiOut);
  portSettings.surfaceInDevice = ReadPortSetting(kMackieMidiIn);
  portSettings.surfaceOutDevice = ReadPortSetting(kMackieMidiOut);
  extenderSettings = ReadAllExtenderSettings();
  return portSettings;
}

// Read afresh: the extender dialog calls this after storing its choices.
void SurfaceBridge::PlaceUnits() {
  const ExtenderSet extenders = ReadAllExtenderSettings();
  const std::array<std::uint8_t, kUnitCount> before = StripsBefore(extenders);
  for (std::size_t unit = 0; unit < kUnitCount; ++unit) announcer.PlaceUnit(unit, before[unit]);
  // An extender with no port chosen has none open: nothing it showed may
  // still be summed up as though it stood beside the others.
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    if (!extenders[n - 1].SetUp()) announcer.ForgetUnit(n);
  }
}
