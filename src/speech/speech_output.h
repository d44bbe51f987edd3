// The speech router: every spoken message goes through here to whichever
// screen reader runs at that moment.
//
// Saying something only queues it; the speech thread, which this object
// starts and stops, finds the reader and speaks, so a slow reader, a COM
// call or a box never holds up the thread that asked, least of all a MIDI
// callback. Requests are carried out in the order they were made.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "speech/utterance_queue.h"

// The readers in the order they are tried; Sapi means none was found.
enum class ReaderKind { Jaws, WindowEyes, Nvda, Sapi };

// Looked up afresh for every request, so a reader started or closed while
// the program runs is used, or left, from the next message on.
ReaderKind DetectReader();

class SpeechOutput {
 public:
  // Starts the speech thread.
  SpeechOutput();
  // Lets the speech thread finish what is queued (for a bounded time), then
  // ends it.
  ~SpeechOutput();
  SpeechOutput(const SpeechOutput&) = delete;
  SpeechOutput& operator=(const SpeechOutput&) = delete;

  // On the thread that constructed this object (the user-interface thread)
  // these return once the request is carried out, so what that thread does
  // next follows what it said; a box the speech thread shows meanwhile holds
  // it up as a box of its own would. Any other thread only queues.
  void Say(const std::string& text, bool interrupt) const;
  void Say(const std::string& text) const { Say(text, false); }
  // Runs a JAWS script (after cutting off JAWS's speech); nothing for any
  // other reader.
  void RunReaderScript(const std::string& name) const;
  // A message box shown by the speech thread, in turn with what is spoken.
  void ShowBox(const std::string& text, const std::string& caption, UINT type) const;

  // Requests dropped because the queue was full.
  std::uint32_t DroppedRequests() const;

  struct Worker;

 private:
  void Request(SpeechRequest&& request) const;

  Worker* worker;
  DWORD ownerThread;
};
