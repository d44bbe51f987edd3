#include <windows.h>
#include <dbt.h>
#include <shellapi.h>

#include <string>

#include "app/dialogs.h"
#include "app/resources/resource.h"
#include "app/speech_options.h"
#include "app/surface_bridge.h"
#include "win/program_folder.h"

namespace {

constexpr const char* kHelpFile = "TVXLite.chm";

// The ports are closed before the window goes, since the input callbacks
// use the application object until their port is closed. A dialog that uses
// the application object ends first; File/Exit comes again once it is gone.
void ExitProgram(HWND window) {
  if (EndNamesSetup()) {
    PostMessageA(window, WM_COMMAND, IDM_FILE_EXIT, 0);
    return;
  }
  DestroyBridge();
  PostMessageA(window, WM_CLOSE, 0, 0);
}

// Each dialog is given the application object. After File/Exit it is gone
// while the window waits for its WM_CLOSE; a command still queued then has
// nothing to show or set up.
template <class Run>
void RunDialog(HWND window, const char* failure, Run run) {
  if (theBridge == nullptr) return;
  if (run(*theBridge) == -1) MessageBoxA(window, failure, "Error!", MB_OK | MB_ICONINFORMATION);
}

void RunDialog(HWND window, int dialog, DLGPROC procedure, const char* failure) {
  RunDialog(window, failure, [&](SurfaceBridge& bridge) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog), window, procedure,
                           reinterpret_cast<LPARAM>(&bridge));
  });
}

void ShowPortSetup(HWND window, int dialog, const char* failure) {
  RunDialog(window, failure, [&](SurfaceBridge& bridge) { return ::RunPortSetup(window, dialog, bridge); });
}

// Looked up in the program's own folder, whatever the current directory is.
// A missing file is reported by the shell itself.
void OpenHelp() {
  SHELLEXECUTEINFOA request = {};
  request.cbSize = sizeof(request);
  request.fMask = 0;
  request.hwnd = nullptr;
  request.lpVerb = "open";
  request.lpFile = kHelpFile;
  request.lpParameters = nullptr;
  const std::string folder = ProgramFolder();
  request.lpDirectory = folder.c_str();
  request.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&request);
}

void OnCommand(HWND window, WORD command) {
  switch (command) {
    case IDM_FILE_EXIT:
      ExitProgram(window);
      return;
    case IDM_OPTIONS_DAW_SETUP:
      ShowPortSetup(window, IDD_DAW_SETUP, "DAW setup dialog failed!");
      return;
    case IDM_OPTIONS_BUTTON_SETUP:
      ShowPortSetup(window, IDD_BUTTON_SETUP, "Button setup dialog failed!");
      return;
    case IDM_OPTIONS_EXTENDER_SETUP:
      RunDialog(window, "Extender setup dialog failed!",
                [&](SurfaceBridge& bridge) { return RunExtenderSetup(window, bridge); });
      return;
    case IDM_OPTIONS_BUTTON_NAMES:
      RunDialog(window, "Button names dialog failed!",
                [&](SurfaceBridge& bridge) { return RunNamesSetup(window, bridge); });
      return;
    case IDM_OPTIONS_SPEECH:
      RunDialog(window, IDD_SPEECH_OPTIONS, SpeechOptionsProc, "Speech options dialog failed!");
      return;
    case IDM_HELP_TOPICS:
      OpenHelp();
      return;
    case IDM_HELP_ABOUT:
      RunDialog(window, IDD_ABOUT, AboutProc, "Help|About dialog failed!");
      return;
    default:
      return;
  }
}

// Windows sends this to every top-level window when devices come or go.
// After File/Exit there are no ports left to look after.
LRESULT OnDeviceChange(HWND window, WPARAM wParam, LPARAM lParam) {
  if (wParam != DBT_DEVNODES_CHANGED) return DefWindowProcA(window, WM_DEVICECHANGE, wParam, lParam);
  if (theBridge != nullptr) theBridge->OnDeviceChange();
  return TRUE;
}

void OnPortGoneNote(WPARAM port, LPARAM generation) {
  if (theBridge != nullptr) theBridge->OnPortGoneNote(port, generation);
}

void OnTimer(WPARAM timer) {
  if (timer == kOpenRetryTimer && theBridge != nullptr) theBridge->OnOpenRetryTimer();
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_SIZE:
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      OnCommand(window, LOWORD(wParam));
      return 0;
    case WM_DEVICECHANGE:
      return OnDeviceChange(window, wParam, lParam);
    case kPortGoneNote:
      OnPortGoneNote(wParam, lParam);
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
