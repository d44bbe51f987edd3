// The bridge to the "Say.Tools" automation server, which speaks for
// Window-Eyes ("WESay") and, when no screen reader runs, through SAPI
// ("SAPISay").
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

// Speaks through the "Say.Tools" automation server with its method "WESay"
// (Window-Eyes) or "SAPISay" (no screen reader). Runs on the speech thread,
// which has entered COM; each kind of failure is shown in a box once per run.
void SayThroughServer(const std::string& text, const std::string& method);

// One late-bound call: kind is DISPATCH_METHOD, DISPATCH_PROPERTYGET or
// DISPATCH_PROPERTYPUT (combinable); count VARIANTs follow, by value, last
// argument first as IDispatch takes them. Returns the HRESULT of the step
// that ended the call; failures are shown in message boxes.
HRESULT AutoWrap(WORD kind, VARIANT* result, IDispatch* dispatch, LPOLESTR name, int count, ...);

// Each kind of failure box of the bridge is shown once per run; this lets
// every kind show once again, as at the start of a run.
void ForgetShownServerFailures();

// Whether the "Say.Tools" server is registered (its program id has a class).
bool SpeechServerRegistered();
