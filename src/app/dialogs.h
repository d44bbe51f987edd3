// The About box and the two port setup dialogs, each run modally from the
// main window's menu. Each is given the application object as the
// parameter of DialogBoxParamA; the setup and speech options dialogs keep it
// as the dialog's DWLP_USER value for the OK that follows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class SurfaceBridge;

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "DAW MIDI Setup": the path from the DAW to the surface.
INT_PTR CALLBACK DawSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "MIDI Button Setup  ": the path from the surface to the DAW.
INT_PTR CALLBACK ButtonSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Fill one list with "None" and the system's MIDI input (output) devices,
// then preselect the stored device (its number, and its name when one is
// stored); see PreselectDevice in the source.
void FillInputList(HWND dialog, int list, std::uint8_t stored, const std::string& storedName);
void FillOutputList(HWND dialog, int list, std::uint8_t stored, const std::string& storedName);

// Gives the keyboard focus to one control of the dialog.
void FocusControl(HWND dialog, HWND control);

// WM_INITDIALOG: keeps the application object the dialog was given.
SurfaceBridge& KeepBridge(HWND dialog, LPARAM parameter);
// The application object the dialog keeps.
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
