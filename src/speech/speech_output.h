// The speech router: every spoken message goes through here to whichever
// screen reader runs at that moment.
#pragma once

#include <string>

// The readers in the order they are tried; Sapi means none was found.
enum class ReaderKind { Jaws, WindowEyes, Nvda, Sapi };

class SpeechOutput {
 public:
  // Initialises COM (single-threaded apartment) on the constructing thread.
  SpeechOutput();
  SpeechOutput(const SpeechOutput&) = delete;
  SpeechOutput& operator=(const SpeechOutput&) = delete;

  // Looked up afresh on every call, so a reader started or closed while the
  // program runs is used, or left, from the next message on.
  ReaderKind DetectReader() const;

  void Say(const std::string& text, bool interrupt) const;
  void Say(const std::string& text) const { Say(text, false); }

  // Runs a JAWS script (after cutting off JAWS's speech); nothing for any
  // other reader.
  void RunReaderScript(const std::string& name) const;
};

// Speaks through the "Say.Tools" automation server with its method "WESay"
// (Window-Eyes) or "SAPISay" (no screen reader).
void SayThroughServer(const std::string& text, const std::string& method);
