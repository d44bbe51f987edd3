// "Extender setup": the extenders are set up one at a time in one dialog,
// the list at the top choosing which one the four device lists and the
// place below it show. Every choice stays in the dialog until OK, so moving
// between extenders loses nothing; OK then touches only the extenders whose
// choices changed, so a unit left as it was keeps its ports and its traffic.
#include <windows.h>

#include <array>
#include <cstddef>
#include <string>

#include "app/device_loops.h"
#include "app/dialogs.h"
#include "app/unit_settings.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"
#include "midi/port_roles.h"

namespace {

// The dialog's rows, each a label and its list, stand in the order of the
// roles' rows: a role's list is found from its row.
constexpr int kRowIdStep = IDC_XT_DAW_OUT_LIST - IDC_XT_DAW_IN_LIST;
constexpr int RoleList(std::size_t role) {
  return IDC_XT_DAW_IN_LIST + kRowIdStep * RoleData(static_cast<PortId>(role)).row;
}
static_assert(RoleList(PortIndex(PortId::DawOut)) == IDC_XT_DAW_OUT_LIST &&
                  RoleList(PortIndex(PortId::SurfaceIn)) == IDC_XT_IN_LIST &&
                  RoleList(PortIndex(PortId::SurfaceOut)) == IDC_XT_OUT_LIST,
              "the lists stand in the roles' rows");

// One extender as the dialog keeps it: what each list offers, what is
// chosen there, and the place.
struct ExtenderChoices {
  std::array<DeviceListing, kPortsPerUnit> listings{};
  std::array<int, kPortsPerUnit> stored{};
  std::array<int, kPortsPerUnit> chosen{};
  ExtenderPlace storedPlace = ExtenderPlace::Right;
  ExtenderPlace place = ExtenderPlace::Right;

  bool PortsChanged() const { return chosen != stored; }
  bool Changed() const { return PortsChanged() || place != storedPlace; }
};

struct ExtenderSetup {
  SurfaceBridge& bridge;
  std::array<ExtenderChoices, kExtenderCount> extenders{};
  std::size_t shown = 0;
};

// Unlike the main unit's lists, whose stored 247 shows the first device,
// an extender's port with nothing stored shows "None": an extender is most
// often not there, and an OK must not give it the first device.
ExtenderChoices ReadChoices(std::size_t extender) {
  const UnitSettings settings = ReadUnitSettings(extender);
  ExtenderChoices choices;
  for (std::size_t role = 0; role < kPortsPerUnit; ++role) {
    const auto id = static_cast<PortId>(role);
    DeviceListing& listing = choices.listings[role];
    listing = ListDevices(UnitPort(extender, id), settings.Device(id), settings.DeviceName(id));
    choices.stored[role] = settings.Device(id) == NoDevice ? 0 : listing.StoredItem();
  }
  choices.chosen = choices.stored;
  choices.storedPlace = settings.place;
  choices.place = settings.place;
  return choices;
}

void ShowPlace(HWND dialog, ExtenderPlace place) {
  CheckDlgButton(dialog, IDC_XT_LEFT, place == ExtenderPlace::Left ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_XT_RIGHT, place == ExtenderPlace::Right ? BST_CHECKED : BST_UNCHECKED);
}

void ShowExtender(HWND dialog, const ExtenderChoices& choices) {
  for (std::size_t role = 0; role < kPortsPerUnit; ++role) {
    ShowListing(dialog, RoleList(role), choices.listings[role], choices.chosen[role]);
  }
  ShowPlace(dialog, choices.place);
}

// The lists' selections, into the extender they show.
void KeepShownChoices(HWND dialog, ExtenderSetup& setup) {
  ExtenderChoices& choices = setup.extenders[setup.shown];
  for (std::size_t role = 0; role < kPortsPerUnit; ++role) choices.chosen[role] = SelectedItem(dialog, RoleList(role));
}

INT_PTR InitExtenderSetup(HWND dialog, ExtenderSetup& setup) {
  for (std::size_t n = 1; n <= kExtenderCount; ++n) setup.extenders[n - 1] = ReadChoices(n);
  HWND list = GetDlgItem(dialog, IDC_EXTENDER_LIST);
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    const std::string item = ExtenderName(n);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  ShowExtender(dialog, setup.extenders[0]);
  FocusControl(dialog, list);
  return TRUE;
}

void OnExtenderChosen(HWND dialog, ExtenderSetup& setup) {
  const int chosen = SelectedItem(dialog, IDC_EXTENDER_LIST);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= kExtenderCount) return;
  if (static_cast<std::size_t>(chosen) == setup.shown) return;
  KeepShownChoices(dialog, setup);
  setup.shown = static_cast<std::size_t>(chosen);
  ShowExtender(dialog, setup.extenders[setup.shown]);
}

void OnPlaceChosen(HWND dialog, ExtenderSetup& setup, int button) {
  ExtenderPlace& place = setup.extenders[setup.shown].place;
  place = button == IDC_XT_LEFT ? ExtenderPlace::Left : ExtenderPlace::Right;
  ShowPlace(dialog, place);
}

// As a main setup dialog applies a path, for all four ports of the unit:
// closed together (each path's input first), then opened, stored and told
// to the bridge one by one.
void ApplyExtender(HWND dialog, SurfaceBridge& bridge, std::size_t extender, const ExtenderChoices& choices) {
  if (choices.PortsChanged()) {
    bridge.Ports().CloseUnit(extender);
    for (PortId role : kApplyOrder) {
      const std::size_t index = PortIndex(role);
      ApplyDeviceChoice(bridge, GetDlgItem(dialog, RoleList(index)), choices.listings[index], choices.chosen[index],
                        UnitPort(extender, role));
    }
  }
  WriteExtenderPlace(extender, choices.place);
}

UnitDevices ChosenDevices(const ExtenderChoices& choices) {
  UnitDevices devices;
  for (std::size_t role = 0; role < kPortsPerUnit; ++role) {
    devices[role] = ChosenDevice(choices.listings[role], choices.chosen[role]);
  }
  return devices;
}

// Each extender whose ports change is asked about; one the user does not
// keep is shown, and nothing is applied.
bool KeepLoops(HWND dialog, ExtenderSetup& setup) {
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    const ExtenderChoices& choices = setup.extenders[n - 1];
    if (!choices.PortsChanged() || KeepDeviceLoop(dialog, n, ChosenDevices(choices), kAllPorts)) continue;
    SendMessageA(GetDlgItem(dialog, IDC_EXTENDER_LIST), LB_SETCURSEL, n - 1, 0);
    setup.shown = n - 1;
    ShowExtender(dialog, choices);
    return false;
  }
  return true;
}

// A device change meanwhile (a box takes sent messages) waits until every
// choice is applied.
void ApplyExtenderChoices(HWND dialog) {
  ExtenderSetup& setup = KeptState<ExtenderSetup>(dialog);
  KeepShownChoices(dialog, setup);
  if (!KeepLoops(dialog, setup)) return;
  SurfaceBridge& bridge = setup.bridge;
  bridge.DeferDeviceChanges();
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    if (setup.extenders[n - 1].Changed()) ApplyExtender(dialog, bridge, n, setup.extenders[n - 1]);
  }
  bridge.ResumeDeviceChanges();
  bridge.PlaceUnits();
  EndDialog(dialog, IDOK);
}

INT_PTR OnCommand(HWND dialog, WORD id, WORD code) {
  ExtenderSetup& setup = KeptState<ExtenderSetup>(dialog);
  if (id == IDC_EXTENDER_LIST) {
    if (code == LBN_SELCHANGE) OnExtenderChosen(dialog, setup);
    return TRUE;
  }
  if (id == IDC_XT_LEFT || id == IDC_XT_RIGHT) {
    if (code == BN_CLICKED) OnPlaceChosen(dialog, setup, id);
    return TRUE;
  }
  return OnOkOrCancel(dialog, id, [&] { ApplyExtenderChoices(dialog); });
}

INT_PTR CALLBACK ExtenderSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitExtenderSetup(dialog, KeepState<ExtenderSetup>(dialog, lParam));
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR RunExtenderSetup(HWND owner, SurfaceBridge& bridge) {
  ExtenderSetup setup{bridge, {}, 0};
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_EXTENDER_SETUP), owner, ExtenderSetupProc,
                         reinterpret_cast<LPARAM>(&setup));
}
