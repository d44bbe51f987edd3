// shell32: ShellExecuteExA, which here only reports what it was asked to open.
#include <windows.h>
#include <shellapi.h>

#include "standin.h"

namespace {

// What ShellExecuteExA leaves in hInstApp on success: a value above 32.
constexpr std::uintptr_t kShellSuccess = 33;

std::string TextOf(LPCSTR text) { return text != nullptr ? text : ""; }

}  // namespace

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA request) {
  if (request == nullptr || request->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  standin::Trace("shell " + standin::Quote(TextOf(request->lpVerb)) + " " +
                 standin::Quote(TextOf(request->lpFile)) + " " +
                 standin::Quote(TextOf(request->lpDirectory)));
  request->hInstApp = reinterpret_cast<HINSTANCE>(kShellSuccess);
  return TRUE;
}
