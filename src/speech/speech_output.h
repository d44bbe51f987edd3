// The speech router: every spoken message goes through here to whichever
// screen reader runs.
//
// Saying something only queues it. Two threads of this object's own carry it
// out: the intake thread takes every request as it comes and keeps what
// waits short (speech_backlog.h: newer states replace older ones, an
// interrupting utterance makes what waits before it moot), even while the
// speech thread is held up; the speech thread finds the reader, speaks and
// runs JAWS's scripts, in the order of the events. So a slow reader or a COM
// call never holds up the thread that asked, least of all a MIDI callback,
// and after a stream of events the user hears the newest state within a
// reader call or two.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "speech/utterance.h"

class SpeechOutput {
 public:
  // Starts the speech threads.
  SpeechOutput();
  // Lets the speech thread finish what it is carrying out (for a bounded
  // time), drops what waits, then ends both threads.
  ~SpeechOutput();
  SpeechOutput(const SpeechOutput&) = delete;
  SpeechOutput& operator=(const SpeechOutput&) = delete;

  // On the thread that constructed this object (the user-interface thread)
  // these return once the request is carried out or dropped, so what that
  // thread does next follows what it said. Any other thread only queues.
  void Say(Utterance utterance) const;
  void Say(const std::string& text, bool interrupt) const;
  void Say(const std::string& text) const { Say(text, false); }
  // From now on, empty texts are left out of what is said (an utterance of
  // nothing but empty texts is not said at all).
  void SkipEmptyTexts(bool skip);
  // Something the program itself must tell the user: never dropped.
  void Report(const std::string& text) const;
  // Runs a JAWS script (after cutting off JAWS's speech); nothing for any
  // other reader.
  void RunReaderScript(const std::string& name) const;
  // The name of the route that speaks now ("NVDA", "SAPI"), looked up
  // afresh by the speech thread; on the owning thread only, which waits for
  // the answer (empty when the speech thread never started).
  std::string SpeakingRoute() const;

  struct Worker;

 private:
  void Request(SpeechRequest&& request) const;

  Worker* worker;
  DWORD ownerThread;
  std::atomic<bool> skipEmptyTexts{false};
};
