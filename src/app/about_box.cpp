#include <windows.h>

#include <string>

#include "app/dialogs.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"

namespace {

// Which route speaks is looked up as the box opens, so a user who hears two
// voices, or none, can see which one the program uses.
void ShowSpeakingRoute(HWND dialog, const SurfaceBridge& bridge) {
  const std::string line = "Speech: " + bridge.SpeakingRoute();
  SetDlgItemTextA(dialog, IDC_ABOUT_SPEECH, line.c_str());
}

}  // namespace

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ShowSpeakingRoute(dialog, *reinterpret_cast<const SurfaceBridge*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // OK, Escape and the close box all close it.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}
