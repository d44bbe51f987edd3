#include "app/speech_options.h"

#include <windows.h>

#include "app/dialogs.h"
#include "app/port_settings.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"

namespace {

// Any value but 0 counts as on; a missing one, or one of another size, as off.
bool ReadOption(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = REG_NONE;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    return false;
  }
  return type == REG_DWORD && size == sizeof(value) && value != 0;
}

void WriteOption(HKEY key, const char* name, bool on) {
  const DWORD value = on ? 1 : 0;
  const LSTATUS status =
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  if (status != ERROR_SUCCESS) ShowRegistryFailure(status);
}

void ShowOptions(HWND dialog, const SpeechOptions& options) {
  CheckDlgButton(dialog, IDC_SPEAK_CHANGES, options.speakChangesOnly ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_SPEAK_VALUES, options.speakValues ? BST_CHECKED : BST_UNCHECKED);
}

SpeechOptions ChosenOptions(HWND dialog) {
  SpeechOptions options;
  options.speakChangesOnly = IsDlgButtonChecked(dialog, IDC_SPEAK_CHANGES) == BST_CHECKED;
  options.speakValues = IsDlgButtonChecked(dialog, IDC_SPEAK_VALUES) == BST_CHECKED;
  return options;
}

// What was stored is what is used from now on.
void ApplyChosenOptions(HWND dialog) {
  StoreSpeechOptions(ChosenOptions(dialog));
  KeptBridge(dialog).Announcing().ApplySpeechOptions(LoadSpeechOptions());
  EndDialog(dialog, IDOK);
}

}  // namespace

SpeechOptions LoadSpeechOptions() {
  SpeechOptions options;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSpeechOptionsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return options;
  options.speakChangesOnly = ReadOption(key, kSpeakChangesOnly);
  options.speakValues = ReadOption(key, kSpeakValues);
  RegCloseKey(key);
  return options;
}

void StoreSpeechOptions(const SpeechOptions& options) {
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, kSpeechOptionsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    ShowRegistryFailure(status);
    return;
  }
  WriteOption(key, kSpeakChangesOnly, options.speakChangesOnly);
  WriteOption(key, kSpeakValues, options.speakValues);
  RegCloseKey(key);
}

INT_PTR CALLBACK SpeechOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      KeepBridge(dialog, lParam);
      ShowOptions(dialog, LoadSpeechOptions());
      // TRUE: the focus goes to the first check box.
      return TRUE;
    case WM_COMMAND:
      return OnOkOrCancel(dialog, LOWORD(wParam), [dialog] { ApplyChosenOptions(dialog); });
    default:
      return FALSE;
  }
}
