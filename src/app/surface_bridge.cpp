#include "app/surface_bridge.h"

#include <windows.h>

#include "surface/mcu_protocol.h"

SurfaceBridge* theBridge = nullptr;
std::string programFolder;

SurfaceBridge::SurfaceBridge() {
  // Relative to the current directory, not to the program's folder.
  if (!LoadCustomNames(".\\TVX.xml", customNames, speech)) {
    MessageBoxA(nullptr, "No custom button names loaded.", "Error", MB_OK | MB_ICONWARNING);
  }
}

SurfaceBridge::~SurfaceBridge() {
  // The input callbacks use this object until their port is closed.
  CloseAllPorts();
}

std::string SurfaceBridge::ColumnText(int column) const {
  if (!SurfaceMirrors::ValidColumn(column)) {
    speech.ShowBox("Invalid column number", "Error!", MB_OK | MB_ICONWARNING);
    return "Invalid column number";
  }
  return mirrors.ColumnText(column);
}

const std::string& SurfaceBridge::AssignmentText() const {
  return customNames.FindAssignLabel(mirrors.AssignmentKey());
}

void DestroyBridge() {
  delete theBridge;
  theBridge = nullptr;
}

void SurfaceBridge::LoadPortSettings() {
  portSettings.dawInDevice = ReadPortSetting(kDawMidiIn);
  portSettings.dawOutDevice = ReadPortSetting(kDawMidiOut);
  portSettings.surfaceInDevice = ReadPortSetting(kMackieMidiIn);
  portSettings.surfaceOutDevice = ReadPortSetting(kMackieMidiOut);
}
