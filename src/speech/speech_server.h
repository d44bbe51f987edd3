// The bridge to the "Say.Tools" automation server, which speaks for
// Window-Eyes ("WESay") and, when no screen reader runs, through SAPI
// ("SAPISay").
#pragma once

#include <string>

constexpr const char* kSpeechServerProgId = "Say.Tools";

// Speaks through the "Say.Tools" automation server with its method "WESay"
// (Window-Eyes) or "SAPISay" (no screen reader), on a new server object let
// go after the call. Runs on the speech thread, which has entered COM; each
// kind of failure is shown in a box once for each speech thread, that is
// once per run.
void SayThroughServer(const std::string& text, const std::string& method);
