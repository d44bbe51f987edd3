// Late-bound calls on the automation objects of JAWS and SAPI. Unlike the
// speech server bridge these show nothing when they fail: a reader that is
// found but fails to speak loses the message quietly, and the caller decides
// what comes next.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

// Whether the program id is registered (its class id can be looked up).
bool AutomationClassRegistered(const char* progId);

// A new object of the class, as IDispatch; null when it cannot be made.
IDispatch* CreateAutomationObject(const char* progId);

// Calls the method with the text (ANSI code page, made a BSTR) as its first
// argument and, when option is not null, *option as its second. True when
// the object took the call.
bool CallWithText(IDispatch* object, const char* method, const std::string& text, const VARIANT* option);

// The same on a new object of the class, let go again after the call.
bool CallOnce(const char* progId, const char* method, const std::string& text, const VARIANT* option);
