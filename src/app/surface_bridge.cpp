#include "app/surface_bridge.h"

#include <windows.h>

#include "surface/mcu_protocol.h"

SurfaceBridge* theBridge = nullptr;
std::string programFolder;

namespace {

// The LCD before the DAW has written anything: 1A everywhere except the last
// position of each row, which holds 0.
constexpr std::uint8_t kLcdUnwritten = 0x1A;

}  // namespace

SurfaceBridge::SurfaceBridge() {
  for (std::size_t i = 0; i < ledStates.Size(); ++i) ledStates.Store(i, 0);
  for (std::size_t i = 0; i < lcdRows.Size(); ++i) {
    const bool lastOfRow = i % kLcdRowLength == kLcdRowLength - 1;
    lcdRows.Store(i, lastOfRow ? 0 : kLcdUnwritten);
  }
  for (std::size_t i = 0; i < timecodeDigits.Size(); ++i) timecodeDigits.Store(i, 0);
  for (std::size_t i = 0; i < assignDigits.Size(); ++i) assignDigits.Store(i, 0);
  for (std::string& label : buttonLabels) label = kNoLabel;

  // Relative to the current directory, not to the program's folder.
  if (!LoadCustomNames(".\\TVX.xml")) {
    MessageBoxA(nullptr, "No custom button names loaded.", "Error", MB_OK | MB_ICONWARNING);
  }
}

SurfaceBridge::~SurfaceBridge() {
  // The input callbacks use this object until their port is closed.
  CloseAllPorts();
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
