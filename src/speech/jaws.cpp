#include "speech/jaws.h"

#include <windows.h>
#include <oleauto.h>

#include "speech/automation.h"
#include "speech/jfwapi.h"
#include "speech/reader_library.h"

namespace {

// JAWS has shown its main window under "JFWUI2" for years; older releases
// use "JFW". Either one means JAWS is running.
constexpr const char* kWindowClasses[] = {"JFW", "JFWUI2"};
constexpr const char* kProgId = "FreedomSci.JawsApi";

struct Api {
  decltype(&JFWSayString) sayString = nullptr;
  decltype(&JFWRunScript) runScript = nullptr;
};

void FindCalls(ExportFinder& find, Api& api) {
  find("JFWSayString", api.sayString);
  find("JFWRunScript", api.runScript);
}

constexpr const char* kFiles[] = {"jfwapi.dll"};
ReaderLibrary<Api> library(kFiles, FindCalls);

bool WindowShown() {
  for (const char* windowClass : kWindowClasses) {
    if (FindWindowA(windowClass, nullptr) != nullptr) return true;
  }
  return false;
}

bool IsRunning() {
  if (!WindowShown()) return false;
  return library.Calls() != nullptr || AutomationClassRegistered(kProgId);
}

void Say(const std::string& text, bool interrupt) {
  if (const Api* api = library.Calls()) {
    api->sayString(text.c_str(), interrupt ? TRUE : FALSE);
    return;
  }
  VARIANT flush;
  VariantInit(&flush);
  flush.vt = VT_BOOL;
  flush.boolVal = interrupt ? VARIANT_TRUE : VARIANT_FALSE;
  CallOnce(kProgId, "SayString", text, &flush);
}

// A single space spoken with interrupt cuts off what JAWS is saying.
void Cancel() { Say(" ", true); }

void RunScript(const std::string& name) {
  if (const Api* api = library.Calls()) {
    api->runScript(name.c_str());
    return;
  }
  CallOnce(kProgId, "RunScript", name, nullptr);
}

}  // namespace

namespace jaws {

const ReaderDriver kDriver = {IsRunning, Say, nullptr, Cancel, RunScript};

}  // namespace jaws
