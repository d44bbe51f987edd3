#include "speech/jaws.h"

#include <windows.h>
#include <oleauto.h>

#include "speech/automation.h"
#include "speech/reader_libraries.h"
#include "speech/reader_library.h"

namespace {

// JAWS has shown its main window under "JFWUI2" for years; older releases
// use "JFW". Either one means JAWS is running.
constexpr const char* kWindowClasses[] = {"JFW", "JFWUI2"};
constexpr const char* kProgId = "FreedomSci.JawsApi";

// The order of jfwapi.dll's exports in reader_library.cpp.
enum Export { kSayString, kRunScript };

bool WindowShown() {
  for (const char* windowClass : kWindowClasses) {
    if (FindWindowA(windowClass, nullptr) != nullptr) return true;
  }
  return false;
}

}  // namespace

namespace jaws {

bool IsRunning() {
  if (!WindowShown()) return false;
  return ReaderExports(ReaderLibrary::Jaws) != nullptr || AutomationClassRegistered(kProgId);
}

void Say(const std::string& text, bool interrupt) {
  if (const FARPROC* exports = ReaderExports(ReaderLibrary::Jaws)) {
    ExportAs<decltype(&JFWSayString)>(exports[kSayString])(text.c_str(), interrupt ? TRUE : FALSE);
    return;
  }
  VARIANT flush;
  VariantInit(&flush);
  flush.vt = VT_BOOL;
  flush.boolVal = interrupt ? VARIANT_TRUE : VARIANT_FALSE;
  CallOnce(kProgId, "SayString", text, &flush);
}

void RunScript(const std::string& name) {
  if (const FARPROC* exports = ReaderExports(ReaderLibrary::Jaws)) {
    ExportAs<decltype(&JFWRunScript)>(exports[kRunScript])(name.c_str());
    return;
  }
  CallOnce(kProgId, "RunScript", name, nullptr);
}

}  // namespace jaws
