// The one place where the program's threads enter COM.
//
// Two threads use COM, each in a single-threaded apartment of its own:
// - the user-interface thread, because the shell may hand a help request to
//   shell extensions, which expect an apartment on the calling thread;
// - the speech thread, which creates and calls the screen readers'
//   automation objects and the speech server. Those objects are
//   apartment-threaded: created and called on the one thread that owns
//   them, every call is direct, without marshalling or a second thread.
// No other thread touches COM: the MIDI callbacks only move MIDI.
#pragma once

#include <objbase.h>

class ComApartment {
 public:
  ComApartment() { CoInitialize(nullptr); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};
