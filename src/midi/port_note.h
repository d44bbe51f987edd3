// How a port tells the user-interface thread that its device may be gone.
//
// The MIDI callbacks and an output's sender thread must not open or close
// anything, so the one thing they do about a device that went away is post
// this note to the main window, once; the user-interface thread then looks
// at the device and closes the port. The generation names the open the note
// is about, so a note that arrives after its port was closed and opened
// again is recognised as stale.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

struct PortNote {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM port = 0;
  LPARAM generation = 0;
};

class GoneNote {
 public:
  GoneNote() = default;
  GoneNote(const GoneNote&) = delete;
  GoneNote& operator=(const GoneNote&) = delete;

  // Before the device is opened, so the system's threads see it.
  void Aim(const PortNote& target) { note = target; }

  // From any thread: posts the note unless it is already on its way.
  void Post() {
    if (note.window == nullptr || posted.exchange(true, std::memory_order_acq_rel)) return;
    PostMessageA(note.window, note.message, note.port, note.generation);
  }
  // The user-interface thread found the device still there: a later sign
  // of its going is posted again.
  void Rearm() { posted.store(false, std::memory_order_release); }

 private:
  PortNote note;
  std::atomic<bool> posted{false};
};
