#include "speech/jaws.h"

#include <windows.h>
#include <oleauto.h>

#include "speech/automation.h"
#include "speech/jfwapi.h"
#include "speech/reader_library.h"
#include "speech/reader_table.h"

namespace {

// JAWS has shown its main window under "JFWUI2" for years; older releases
// use "JFW". Either one means JAWS is running.
constexpr const ReaderRow& kRow = ReaderRowOf("jaws");
constexpr const char* kProgId = "FreedomSci.JawsApi";

struct Api {
  decltype(&JFWSayString) sayString = nullptr;
  decltype(&JFWRunScript) runScript = nullptr;
};

void FindCalls(ExportFinder& find, Api& api) {
  find("JFWSayString", api.sayString);
  find("JFWRunScript", api.runScript);
}

thread_local ReaderLibrary<Api> library(kRow.libraries, FindCalls);

// The speech thread's automation object: made on first use and made anew
// only after a call on it failed (JAWS restarted meanwhile).
thread_local IDispatch* automation = nullptr;

KeptObject Automation() { return KeptObject(automation, kProgId); }

bool WindowShown() {
  for (const char* windowClass : kRow.windowClasses) {
    if (windowClass != nullptr && FindWindowA(windowClass, nullptr) != nullptr) return true;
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
  Automation().CallWithText("SayString", text, &flush);
}

// The library has no stop call: a single space spoken with interrupt cuts
// off what JAWS is saying.
void Cancel() {
  if (const Api* api = library.Calls()) {
    api->sayString(" ", TRUE);
    return;
  }
  Automation().Call("StopSpeech", nullptr, 0);
}

void RunScript(const std::string& name) {
  if (const Api* api = library.Calls()) {
    api->runScript(name.c_str());
    return;
  }
  Automation().CallWithText("RunScript", name, nullptr);
}

void Braille(const std::string& text) { Automation().CallWithText("RunFunction", jaws::BrailleCall(text), nullptr); }

}  // namespace

namespace jaws {

const ReaderDriver kDriver = {kRow.name, IsRunning, Say, Braille, Cancel, RunScript};

std::string BrailleCall(const std::string& text) {
  std::string call = "BrailleString(\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') call += '\\';
    call += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  call += "\")";
  return call;
}

}  // namespace jaws
