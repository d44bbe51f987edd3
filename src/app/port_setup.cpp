#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/port_settings.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"
#include "midi/devices.h"

namespace {

// One path through the program, as its setup dialog sees it: the input
// list and the output list, the registry value each is stored under, the
// ports they choose, and how to close the path.
struct PortPath {
  int inputList;
  int outputList;
  const char* inputSetting;
  const char* outputSetting;
  std::uint8_t (PortSettings::*storedInput)() const;
  std::uint8_t (PortSettings::*storedOutput)() const;
  PortId inputPort;
  PortId outputPort;
  void (MidiPorts::*closePath)();
};

// "DAW MIDI Setup".
constexpr PortPath kDawToSurface{
    IDC_DAW_IN_LIST,
    IDC_SURFACE_OUT_LIST,
    kDawMidiIn,
    kMackieMidiOut,
    &PortSettings::DawIn,
    &PortSettings::SurfaceOut,
    PortId::DawIn,
    PortId::SurfaceOut,
    &MidiPorts::CloseDawToSurface,
};

// "MIDI Button Setup  ".
constexpr PortPath kSurfaceToDaw{
    IDC_SURFACE_IN_LIST,
    IDC_DAW_OUT_LIST,
    kMackieMidiIn,
    kDawMidiOut,
    &PortSettings::SurfaceIn,
    &PortSettings::DawOut,
    PortId::SurfaceIn,
    PortId::DawOut,
    &MidiPorts::CloseSurfaceToDaw,
};

constexpr const char* kNoneItem = "None";
constexpr const char* kOpenFailure = " failed to open.";
// The failure message and its terminating zero fit in 2048 characters.
constexpr std::size_t kFailureTextLimit = 2048;

// Item 0 is "None"; item k + 1 is device k. A stored 247 preselects the
// first device. The stored device is selected by its number, not by a name
// search, so "USB MIDI" is never mistaken for "USB MIDI 2"; when a name is
// stored and the number now belongs to another device, the device of that
// name, and with none "None", since that other device is not the user's
// choice. A device that no longer exists preselects "None".
void PreselectDevice(HWND list, const std::vector<std::string>& names, std::uint8_t stored,
                     const std::string& storedName) {
  const int device = stored == NoDevice ? (names.empty() ? -1 : 0) : FindStoredDevice(names, stored, storedName);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(device + 1), 0);
}

void FillList(HWND dialog, int list, std::uint8_t stored, const std::string& storedName,
              const std::vector<std::string>& names) {
  HWND box = GetDlgItem(dialog, list);
  SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoneItem));
  for (const std::string& name : names) SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  PreselectDevice(box, names, stored, storedName);
}

std::string ItemText(HWND list, int item) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(item),
                                      reinterpret_cast<LPARAM>(&text[0]));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

void ShowOpenFailure(HWND list, int item) {
  std::string text = ItemText(list, item) + kOpenFailure;
  if (text.size() > kFailureTextLimit - 1) text.resize(kFailureTextLimit - 1);
  MessageBoxA(list, text.c_str(), "Error!", MB_OK | MB_ICONINFORMATION);
}

int SelectedItem(HWND dialog, int list) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, list), LB_GETCURSEL, 0, 0));
}

// Opens the device chosen in one list and stores the choice, its name
// beside its number, when it opened; a device that fails keeps the earlier
// stored choice. The lists were read when the dialog opened: a device that
// came or went since has moved the others, so the chosen item is found by
// its name.
void OpenChosenDevice(SurfaceBridge& bridge, HWND dialog, int list, int item, PortId port, const char* setting) {
  if (item <= 0) {
    WritePortSetting(setting, NoDevice);
    bridge.NoteChosenDevice(port, true, NoDevice, std::string());
    return;
  }
  HWND box = GetDlgItem(dialog, list);
  const std::string name = ItemText(box, item);
  const bool input = port == PortId::DawIn || port == PortId::SurfaceIn;
  const int device =
      FindStoredDevice(input ? InputDeviceNames() : OutputDeviceNames(), static_cast<unsigned>(item - 1), name);
  if (device >= 0 && bridge.Ports().OpenPort(port, static_cast<unsigned>(device), true)) {
    WritePortChoice(setting, static_cast<std::uint32_t>(device), name);
    bridge.NoteChosenDevice(port, true, static_cast<std::uint8_t>(device), name);
    return;
  }
  bridge.NoteChosenDevice(port, false, NoDevice, name);
  ShowOpenFailure(box, item);
}

// The output opens before the input, so the input never forwards to an
// output that is not open yet. A device change meanwhile (a box takes sent
// messages) waits until the choice is applied.
void ApplyChoice(const PortPath& path, HWND dialog) {
  SurfaceBridge& bridge = KeptBridge(dialog);
  bridge.DeferDeviceChanges();
  (bridge.Ports().*path.closePath)();
  const int output = SelectedItem(dialog, path.outputList);
  const int input = SelectedItem(dialog, path.inputList);
  OpenChosenDevice(bridge, dialog, path.outputList, output, path.outputPort, path.outputSetting);
  OpenChosenDevice(bridge, dialog, path.inputList, input, path.inputPort, path.inputSetting);
  bridge.ResumeDeviceChanges();
  EndDialog(dialog, IDOK);
}

INT_PTR InitPortSetup(const PortPath& path, HWND dialog, SurfaceBridge& bridge) {
  const PortSettings& stored = bridge.LoadPortSettings();
  FillInputList(dialog, path.inputList, (stored.*path.storedInput)(), ReadPortDeviceName(path.inputSetting));
  FillOutputList(dialog, path.outputList, (stored.*path.storedOutput)(), ReadPortDeviceName(path.outputSetting));
  FocusControl(dialog, GetDlgItem(dialog, path.inputList));
  return TRUE;
}

INT_PTR PortSetupProc(const PortPath& path, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitPortSetup(path, dialog, KeepBridge(dialog, lParam));
    case WM_COMMAND:
      return OnOkOrCancel(dialog, LOWORD(wParam), [&] { ApplyChoice(path, dialog); });
    default:
      return FALSE;
  }
}

}  // namespace

void FillInputList(HWND dialog, int list, std::uint8_t stored, const std::string& storedName) {
  FillList(dialog, list, stored, storedName, InputDeviceNames());
}

void FillOutputList(HWND dialog, int list, std::uint8_t stored, const std::string& storedName) {
  FillList(dialog, list, stored, storedName, OutputDeviceNames());
}

void FocusControl(HWND dialog, HWND control) {
  SetFocus(dialog);
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

SurfaceBridge& KeepBridge(HWND dialog, LPARAM parameter) {
  SetWindowLongPtrA(dialog, DWLP_USER, parameter);
  return *reinterpret_cast<SurfaceBridge*>(parameter);
}

SurfaceBridge& KeptBridge(HWND dialog) {
  return *reinterpret_cast<SurfaceBridge*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR CALLBACK DawSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PortSetupProc(kDawToSurface, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK ButtonSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PortSetupProc(kSurfaceToDaw, dialog, message, wParam, lParam);
}
