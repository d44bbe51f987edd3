// The About box, the setup dialogs and what they share, each run modally
// from the main window's menu. The About box and the speech options are
// given the application object as the parameter of DialogBoxParamA; the
// speech options keep it as the dialog's DWLP_USER value for the OK that
// follows. The setup dialogs keep what they listed on the stack of the call
// that runs them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/port_settings.h"
#include "midi/port_id.h"

class SurfaceBridge;

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "DAW MIDI Setup" (IDD_DAW_SETUP): the path from the DAW to the surface;
// "MIDI Button Setup  " (IDD_BUTTON_SETUP): the path from the surface to the
// DAW. The result of DialogBoxParamA: -1 when the dialog could not be made.
INT_PTR RunPortSetup(HWND owner, int dialog, SurfaceBridge& bridge);
// "Extender setup" (IDD_EXTENDER_SETUP), app/extender_setup.cpp.
INT_PTR RunExtenderSetup(HWND owner, SurfaceBridge& bridge);
// "Button names" (IDD_BUTTON_NAMES), app/names_setup.cpp.
INT_PTR RunNamesSetup(HWND owner, SurfaceBridge& bridge);
// File/Exit while "Button names" is open: it stops finding keys and ends
// without using the application object again. True when it was open; it is
// gone once the call that runs it has returned.
bool EndNamesSetup();

// What one device list of a setup dialog offers: "None" as item 0, the
// devices as listed when it was filled (device k is item k + 1), and last,
// when the stored device is not listed now, that device marked
// " (not connected)", so that an OK keeps it rather than storing "None".
struct DeviceListing {
  std::vector<std::string> devices;
  // The stored choice; absentDevice is its name when it is not listed.
  std::uint8_t stored = NoDevice;
  std::string storedName;
  std::string absentDevice;

  int AbsentItem() const { return absentDevice.empty() ? -1 : static_cast<int>(devices.size()) + 1; }
  // The item that shows the stored choice; see the source.
  int StoredItem() const;
};

// The devices of the port's kind (input or output) now, and the stored
// choice among them.
DeviceListing ListDevices(PortId port, std::uint8_t stored, const std::string& storedName);
// Fills the list control afresh and selects one item.
void ShowListing(HWND dialog, int list, const DeviceListing& listing, int selected);
int SelectedItem(HWND dialog, int list);
// The name of the device an item of the listing stands for; empty for
// "None".
std::string ChosenDevice(const DeviceListing& listing, int item);

// OK for one port: the item chosen in its listing is opened (output
// before input is the caller's order) and stored, with the device's name,
// for the unit and role of the port; "None" stores NoDevice; the absent
// device stays stored and the port waits for it. A device that fails shows
// its box (owned by failureOwner) and keeps the earlier stored choice. The
// bridge is told in every case.
void ApplyDeviceChoice(SurfaceBridge& bridge, HWND failureOwner, const DeviceListing& listing, int item, PortId port);

// Gives the keyboard focus to one control of the dialog.
void FocusControl(HWND dialog, HWND control);

// WM_INITDIALOG: keeps the object the dialog was given as its DWLP_USER
// value; every later message finds it there.
template <class State>
State& KeepState(HWND dialog, LPARAM parameter) {
  SetWindowLongPtrA(dialog, DWLP_USER, parameter);
  return *reinterpret_cast<State*>(parameter);
}
template <class State>
State& KeptState(HWND dialog) {
  return *reinterpret_cast<State*>(GetWindowLongPtrA(dialog, DWLP_USER));
}
SurfaceBridge& KeepBridge(HWND dialog, LPARAM parameter);
SurfaceBridge& KeptBridge(HWND dialog);

// WM_COMMAND of a dialog whose buttons are OK and Cancel: OK carries out
// ok, which ends the dialog; Cancel (Escape, the close box) ends it as it
// was. Every command counts as handled.
template <class Ok>
INT_PTR OnOkOrCancel(HWND dialog, WORD command, Ok ok) {
  if (command == IDOK) ok();
  if (command == IDCANCEL) EndDialog(dialog, IDCANCEL);
  return TRUE;
}
