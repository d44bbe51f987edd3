#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/dialogs.h"
#include "app/port_settings.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"

namespace {

// One path through the program, as its setup dialog sees it: the input
// list and the output list, the registry value each is stored under, and
// how to read, open and close the ports.
struct PortPath {
  int inputList;
  int outputList;
  const char* inputSetting;
  const char* outputSetting;
  std::uint8_t (PortSettings::*storedInput)() const;
  std::uint8_t (PortSettings::*storedOutput)() const;
  bool (SurfaceBridge::*openInput)(unsigned);
  bool (SurfaceBridge::*openOutput)(unsigned);
  void (SurfaceBridge::*closePath)();
};

// "DAW MIDI Setup".
constexpr PortPath kDawToSurface{
    IDC_DAW_IN_LIST,
    IDC_SURFACE_OUT_LIST,
    kDawMidiIn,
    kMackieMidiOut,
    &PortSettings::DawIn,
    &PortSettings::SurfaceOut,
    &SurfaceBridge::OpenDawInput,
    &SurfaceBridge::OpenSurfaceOutput,
    &SurfaceBridge::CloseDawToSurface,
};

// "MIDI Button Setup  ".
constexpr PortPath kSurfaceToDaw{
    IDC_SURFACE_IN_LIST,
    IDC_DAW_OUT_LIST,
    kMackieMidiIn,
    kDawMidiOut,
    &PortSettings::SurfaceIn,
    &PortSettings::DawOut,
    &SurfaceBridge::OpenSurfaceInput,
    &SurfaceBridge::OpenDawOutput,
    &SurfaceBridge::CloseSurfaceToDaw,
};

constexpr const char* kNoneItem = "None";
constexpr const char* kOpenFailure = " failed to open.";
// The failure message and its terminating zero fit in 2048 characters.
constexpr std::size_t kFailureTextLimit = 2048;

template <std::size_t N>
std::string ProductName(const CHAR (&name)[N]) {
  return std::string(name, std::find(name, name + N, '\0'));
}

std::string InputName(UINT device) {
  MIDIINCAPSA caps = {};
  midiInGetDevCapsA(device, &caps, sizeof(caps));
  return ProductName(caps.szPname);
}

std::string OutputName(UINT device) {
  MIDIOUTCAPSA caps = {};
  midiOutGetDevCapsA(device, &caps, sizeof(caps));
  return ProductName(caps.szPname);
}

// Item 0 is "None"; item k + 1 is device k. A stored 247 preselects the
// first device. The stored device is selected by its index, not by a name
// search, so "USB MIDI" is never mistaken for "USB MIDI 2"; a device that no
// longer exists preselects "None".
void PreselectDevice(HWND list, std::uint8_t stored, UINT deviceCount) {
  const UINT wanted = stored == NoDevice ? 0 : stored;
  const WPARAM item = wanted < deviceCount ? wanted + 1 : 0;
  SendMessageA(list, LB_SETCURSEL, item, 0);
}

void FillList(HWND dialog, int list, std::uint8_t stored, UINT deviceCount,
              std::string (*deviceName)(UINT)) {
  HWND box = GetDlgItem(dialog, list);
  SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoneItem));
  for (UINT device = 0; device < deviceCount; ++device) {
    const std::string name = deviceName(device);
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  PreselectDevice(box, stored, deviceCount);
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

// Opens the device chosen in one list and stores the choice when it opened;
// a device that fails keeps the earlier stored choice.
void OpenChosenDevice(SurfaceBridge& bridge, HWND dialog, int list, int item,
                      bool (SurfaceBridge::*open)(unsigned), const char* setting) {
  if (item <= 0) {
    WritePortSetting(setting, NoDevice);
    return;
  }
  const unsigned device = static_cast<unsigned>(item - 1);
  if ((bridge.*open)(device)) {
    WritePortSetting(setting, device);
    return;
  }
  ShowOpenFailure(GetDlgItem(dialog, list), item);
}

// The output opens before the input, so the input never forwards to an
// output that is not open yet.
void ApplyChoice(const PortPath& path, HWND dialog) {
  SurfaceBridge& bridge = *theBridge;
  (bridge.*path.closePath)();
  const int output = SelectedItem(dialog, path.outputList);
  const int input = SelectedItem(dialog, path.inputList);
  OpenChosenDevice(bridge, dialog, path.outputList, output, path.openOutput, path.outputSetting);
  OpenChosenDevice(bridge, dialog, path.inputList, input, path.openInput, path.inputSetting);
  EndDialog(dialog, IDOK);
}

INT_PTR InitPortSetup(const PortPath& path, HWND dialog) {
  SurfaceBridge& bridge = *theBridge;
  bridge.LoadPortSettings();
  FillInputList(dialog, path.inputList, (bridge.portSettings.*path.storedInput)());
  FillOutputList(dialog, path.outputList, (bridge.portSettings.*path.storedOutput)());
  FocusControl(dialog, GetDlgItem(dialog, path.inputList));
  return TRUE;
}

INT_PTR OnPortSetupCommand(const PortPath& path, HWND dialog, WORD command) {
  switch (command) {
    case IDOK:
      ApplyChoice(path, dialog);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return TRUE;
  }
}

INT_PTR PortSetupProc(const PortPath& path, HWND dialog, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitPortSetup(path, dialog);
    case WM_COMMAND:
      return OnPortSetupCommand(path, dialog, LOWORD(wParam));
    default:
      return FALSE;
  }
}

}  // namespace

void FillInputList(HWND dialog, int list, std::uint8_t stored) {
  FillList(dialog, list, stored, midiInGetNumDevs(), InputName);
}

void FillOutputList(HWND dialog, int list, std::uint8_t stored) {
  FillList(dialog, list, stored, midiOutGetNumDevs(), OutputName);
}

void FocusControl(HWND dialog, HWND control) {
  SetFocus(dialog);
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

INT_PTR CALLBACK DawSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  return PortSetupProc(kDawToSurface, dialog, message, wParam);
}

INT_PTR CALLBACK ButtonSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  return PortSetupProc(kSurfaceToDaw, dialog, message, wParam);
}
