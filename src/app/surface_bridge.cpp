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
  return portSettings;
}

// Filled in once the announcer numbers strips across units.
void SurfaceBridge::PlaceUnits() {}
