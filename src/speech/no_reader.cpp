#include "speech/no_reader.h"

#include "speech/automation.h"
#include "speech/sapi.h"
#include "speech/speech_server.h"

namespace {

bool IsRunning() { return true; }

// The "Say.Tools" server is installed only where Window-Eyes was; without it
// SAPI's own voice speaks, with its interrupt. Only when neither can does the
// server's failure box appear.
void Say(const std::string& text, bool interrupt) {
  if (!AutomationClassRegistered(kSpeechServerProgId) && sapi::Say(text, interrupt)) return;
  SayThroughServer(text, "SAPISay");
}

}  // namespace

namespace no_reader {

const ReaderDriver kDriver = {"SAPI", IsRunning, Say, nullptr, nullptr, nullptr};

}  // namespace no_reader
