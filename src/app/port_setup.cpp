#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/device_loops.h"
#include "app/dialogs.h"
#include "app/unit_settings.h"
#include "app/port_settings.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"
#include "midi/devices.h"
#include "midi/port_roles.h"

namespace {

// One path through the program, as its setup dialog sees it: the input
// list and the output list and the ports they choose, the output the one
// its input forwards to.
struct PortPath {
  int inputList;
  int outputList;
  PortId inputPort;
  PortId outputPort;
};

constexpr PortPath PathOf(PortId input, int inputList, int outputList) {
  return PortPath{inputList, outputList, input, RoleData(input).partner};
}

// "DAW MIDI Setup".
constexpr PortPath kDawToSurface = PathOf(PortId::DawIn, IDC_DAW_IN_LIST, IDC_SURFACE_OUT_LIST);
// "MIDI Button Setup  ".
constexpr PortPath kSurfaceToDaw = PathOf(PortId::SurfaceIn, IDC_SURFACE_IN_LIST, IDC_DAW_OUT_LIST);

// What one open main setup dialog keeps, from its lists' filling to its OK.
struct PortSetup {
  const PortPath& path;
  SurfaceBridge& bridge;
  DeviceListing input;
  DeviceListing output;
  // The main unit's choices as stored when the dialog opened: the other
  // path's two ports stay as they are.
  UnitSettings stored;
};

constexpr const char* kNoneItem = "None";
constexpr const char* kAbsentSuffix = " (not connected)";
constexpr const char* kOpenFailure = " failed to open.";
// The failure message and its terminating zero fit in 2048 characters.
constexpr std::size_t kFailureTextLimit = 2048;

void AddItem(HWND list, const std::string& text) {
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// How wide the widest of the items is drawn, in pixels of the list's font
// at the dialog's resolution, and a blank more for the edge the list draws
// its items in from. A list does not measure its items itself: as its
// horizontal extent this lets an item wider than the list (a long device
// name, a device that is away with its mark) scroll into view whole rather
// than being cut. 0 when the list cannot be measured, which leaves it as it
// was.
int WidestItem(HWND list, const std::vector<std::string>& items) {
  HDC context = GetDC(list);
  if (context == nullptr) return 0;
  const auto font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font != nullptr ? SelectObject(context, font) : nullptr;
  int widest = 0;
  for (const std::string& item : items) {
    const std::string text = item + ' ';
    SIZE size{};
    if (GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &size)) {
      widest = std::max(widest, static_cast<int>(size.cx));
    }
  }
  if (previous != nullptr) SelectObject(context, previous);
  ReleaseDC(list, context);
  return widest;
}

void ShowOpenFailure(HWND owner, const std::string& device) {
  std::string text = device + kOpenFailure;
  if (text.size() > kFailureTextLimit - 1) text.resize(kFailureTextLimit - 1);
  MessageBoxA(owner, text.c_str(), "Error!", MB_OK | MB_ICONINFORMATION);
}

// The name stored beside the port's number; with none stored, the name of
// the device it opened at start-up, so that a device unplugged since is
// still known by its name.
std::string StoredName(const PortSetup& setup, PortId port) {
  const std::string& name = setup.stored.DeviceName(port);
  return name.empty() ? setup.bridge.ChosenDeviceName(port) : name;
}

// The device a stored number stands for: by the name stored beside it, else
// the device listed at the number now.
std::string StoredDevice(const PortSetup& setup, PortId port) {
  const std::uint8_t number = setup.stored.Device(port);
  if (number == NoDevice) return std::string();
  std::string name = StoredName(setup, port);
  if (!name.empty()) return name;
  const std::vector<std::string> names = DeviceNamesFor(port);
  return number < names.size() ? names[number] : std::string();
}

// The main unit's four devices as an OK would leave them: the path's two as
// chosen, the other path's as stored.
UnitDevices DevicesAfterOk(HWND dialog, const PortSetup& setup) {
  UnitDevices devices;
  for (std::size_t index = 0; index < kPortsPerUnit; ++index) {
    devices[index] = StoredDevice(setup, static_cast<PortId>(index));
  }
  const PortPath& path = setup.path;
  devices[PortIndex(path.inputPort)] = ChosenDevice(setup.input, SelectedItem(dialog, path.inputList));
  devices[PortIndex(path.outputPort)] = ChosenDevice(setup.output, SelectedItem(dialog, path.outputList));
  return devices;
}

// The path's input goes before its output, so that no input forwards to an
// output that is closing; both share one deadline. The output opens before
// the input, so the input never forwards to an output that is not open yet.
// A device change meanwhile (a box takes sent messages) waits until the
// choice is applied.
void ApplyChoice(HWND dialog) {
  const PortSetup& setup = KeptState<PortSetup>(dialog);
  ChosenPorts chosen{};
  chosen[PortIndex(setup.path.inputPort)] = true;
  chosen[PortIndex(setup.path.outputPort)] = true;
  if (!KeepDeviceLoop(dialog, 0, DevicesAfterOk(dialog, setup), chosen)) return;
  SurfaceBridge& bridge = setup.bridge;
  bridge.DeferDeviceChanges();
  bridge.Ports().ClosePath(setup.path.inputPort);
  const int output = SelectedItem(dialog, setup.path.outputList);
  const int input = SelectedItem(dialog, setup.path.inputList);
  ApplyDeviceChoice(bridge, GetDlgItem(dialog, setup.path.outputList), setup.output, output, setup.path.outputPort);
  ApplyDeviceChoice(bridge, GetDlgItem(dialog, setup.path.inputList), setup.input, input, setup.path.inputPort);
  bridge.ResumeDeviceChanges();
  EndDialog(dialog, IDOK);
}

INT_PTR InitPortSetup(HWND dialog, PortSetup& setup) {
  setup.stored = ReadUnitSettings(0);
  const PortPath& path = setup.path;
  setup.input = ListDevices(path.inputPort, setup.stored.Device(path.inputPort), StoredName(setup, path.inputPort));
  setup.output = ListDevices(path.outputPort, setup.stored.Device(path.outputPort), StoredName(setup, path.outputPort));
  ShowListing(dialog, path.inputList, setup.input, setup.input.StoredItem());
  ShowListing(dialog, path.outputList, setup.output, setup.output.StoredItem());
  FocusControl(dialog, GetDlgItem(dialog, path.inputList));
  return TRUE;
}

INT_PTR CALLBACK PortSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitPortSetup(dialog, KeepState<PortSetup>(dialog, lParam));
    case WM_COMMAND:
      return OnOkOrCancel(dialog, LOWORD(wParam), [&] { ApplyChoice(dialog); });
    default:
      return FALSE;
  }
}

}  // namespace

// A stored 247 preselects the first device. The stored device is selected
// by its number, not by a name search, so "USB MIDI" is never mistaken for
// "USB MIDI 2"; when a name is stored and the number now belongs to another
// device, the device of that name. With none of that name listed the
// stored device is away: its own item. A number without a name that no
// device has any more preselects "None".
int DeviceListing::StoredItem() const {
  if (stored == NoDevice) return devices.empty() ? 0 : 1;
  const int found = FindStoredDevice(devices, stored, storedName);
  if (found >= 0) return found + 1;
  return absentDevice.empty() ? 0 : AbsentItem();
}

DeviceListing ListDevices(PortId port, std::uint8_t stored, const std::string& storedName) {
  DeviceListing listing;
  listing.devices = DeviceNamesFor(port);
  listing.stored = stored;
  listing.storedName = storedName;
  if (stored != NoDevice && !storedName.empty() && FindStoredDevice(listing.devices, stored, storedName) < 0) {
    listing.absentDevice = storedName;
  }
  return listing;
}

void ShowListing(HWND dialog, int list, const DeviceListing& listing, int selected) {
  HWND box = GetDlgItem(dialog, list);
  std::vector<std::string> items{kNoneItem};
  items.insert(items.end(), listing.devices.begin(), listing.devices.end());
  if (!listing.absentDevice.empty()) items.push_back(listing.absentDevice + kAbsentSuffix);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) AddItem(box, item);
  SendMessageA(box, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(WidestItem(box, items)), 0);
  SendMessageA(box, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

std::string ChosenDevice(const DeviceListing& listing, int item) {
  if (item > 0 && item == listing.AbsentItem()) return listing.absentDevice;
  if (item <= 0 || static_cast<std::size_t>(item) > listing.devices.size()) return std::string();
  return listing.devices[static_cast<std::size_t>(item - 1)];
}

int SelectedItem(HWND dialog, int list) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, list), LB_GETCURSEL, 0, 0));
}

// The listing was made when the dialog opened: a device that came or went
// since has moved the others, so the chosen device is found by its name.
// The absent device may have come back meanwhile; then it opens as any
// other choice does.
void ApplyDeviceChoice(SurfaceBridge& bridge, HWND failureOwner, const DeviceListing& listing, int item, PortId port) {
  const bool absent = item > 0 && item == listing.AbsentItem();
  if (item <= 0 || (!absent && static_cast<std::size_t>(item) > listing.devices.size())) {
    StorePortChoice(port, NoDevice, std::string());
    bridge.NoteChosenDevice(port, true, NoDevice, std::string());
    return;
  }
  const std::string& name = absent ? listing.absentDevice : listing.devices[static_cast<std::size_t>(item - 1)];
  const unsigned number = absent ? listing.stored : static_cast<unsigned>(item - 1);
  const int device = FindStoredDevice(DeviceNamesFor(port), number, name);
  if (device >= 0 && bridge.Ports().OpenPort(port, static_cast<unsigned>(device), true)) {
    StorePortChoice(port, static_cast<std::uint32_t>(device), name);
    bridge.NoteChosenDevice(port, true, static_cast<std::uint8_t>(device), name);
    return;
  }
  // Told with the name the bridge keeps for the port, the port waits for
  // its device; the stored choice is left as it was.
  bridge.NoteChosenDevice(port, false, NoDevice, name);
  if (!absent || device >= 0) ShowOpenFailure(failureOwner, name);
}

INT_PTR RunPortSetup(HWND owner, int dialog, SurfaceBridge& bridge) {
  PortSetup setup{dialog == IDD_DAW_SETUP ? kDawToSurface : kSurfaceToDaw, bridge, {}, {}, {}};
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog), owner, PortSetupProc,
                         reinterpret_cast<LPARAM>(&setup));
}

void FocusControl(HWND dialog, HWND control) {
  SetFocus(dialog);
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

SurfaceBridge& KeepBridge(HWND dialog, LPARAM parameter) { return KeepState<SurfaceBridge>(dialog, parameter); }

SurfaceBridge& KeptBridge(HWND dialog) { return KeptState<SurfaceBridge>(dialog); }
