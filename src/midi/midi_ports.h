// The program's four MIDI ports and what their input callbacks do with
// what arrives: every short message and every system-exclusive piece goes on
// to the output of its path first, then to the announcer.
//
// Only the user-interface thread opens and closes ports. The input
// callbacks run on the system's MIDI threads; each reads the output of its
// path from an atomic slot, since the user-interface thread may be opening
// or closing it meanwhile, and nothing on their way takes a lock or waits.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "midi/close_deadline.h"
#include "midi/input_port.h"
#include "midi/messages.h"
#include "midi/output_port.h"
#include "midi/port_id.h"

class Announcer;
class SpeechOutput;

class MidiPorts {
 public:
  // reports is where the ports' own reports go: an open that failed, a
  // message dropped, an event the system should not send.
  MidiPorts(Announcer& announcing, const SpeechOutput& reports);
  // Closes every port: the callbacks use this object, the announcer and
  // speech until their port is closed.
  ~MidiPorts();
  MidiPorts(const MidiPorts&) = delete;
  MidiPorts& operator=(const MidiPorts&) = delete;

  // Where each port posts its note that its device may be gone (a
  // PortNote naming the port and its open); none before this is called.
  void SendGoneNotesTo(HWND window, UINT message);

  // Each open returns true when the port works. Only the DAW output speaks
  // its failure, and only when asked to.
  bool OpenPort(PortId port, unsigned device, bool speakFailure);
  // Closes one port; ports closed together share the deadline. An output
  // taken away from under its path's running input is closed once no event
  // of that input still uses it.
  void ClosePort(PortId port, const CloseDeadline& deadline);
  void CloseDawToSurface();
  void CloseSurfaceToDaw();
  void CloseAllPorts();
  bool PortOpen(PortId port) const;

  // Counts the port's opens; a gone note names the open it is about.
  std::uint32_t Generation(PortId port) const { return opens[Index(port)].generation; }
  // The port's device answered that it is gone: its next close waits for
  // nothing. An open forgets it.
  void MarkGone(PortId port) { opens[Index(port)].gone = true; }
  bool Gone(PortId port) const { return opens[Index(port)].gone; }
  // Whether the device of an open input answers it has no driver: unplugged
  // and plugged in again between two looks, it is listed as before, but the
  // port still has the one that went. False for an output.
  bool InputGone(PortId port) const;
  // The device of an input was found working after all: a later sign of its
  // going is posted again.
  void RearmGoneNote(PortId port);

  // The open ports, null while closed.
  InputPort* Input(PortId port) const;
  OutputPort* Output(PortId port) const;

  // Everything the two inputs receive (routing.cpp).
  void OnDawInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2);
  void OnSurfaceInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2);

 private:
  struct PortRole;
  static const PortRole& RoleOf(PortId port);
  struct InputSide;
  static std::size_t Index(PortId port) { return static_cast<std::size_t>(port); }

  // Every event of either input.
  void OnInput(InputPort& port, UINT message, DWORD_PTR param1, const InputSide& side);
  // Every short message the program sends goes through one of these two.
  void SendToSurface(const MidiShortMessage& message);
  void SendToDaw(const MidiShortMessage& message);
  void SendShortTo(const std::atomic<OutputPort*>& port, const char* portName, const MidiShortMessage& message);
  // A short message from each input: sent on as the mode says, then spoken
  // about.
  void RouteFromDaw(const MidiShortMessage& received);
  void RouteFromSurface(const MidiShortMessage& received);
  // One returned receive buffer, for either input: passes the piece on to
  // the path's output and, from the DAW, lets the announcer read an LCD
  // write that arrived whole in it.
  void OnLongData(InputPort& port, UINT message, DWORD_PTR param1, OutputPort* output, bool fromDaw);

  Announcer& announcer;
  const SpeechOutput& speech;
  // Published for the input callbacks, which read the output of their path
  // while the user-interface thread may be opening it.
  std::atomic<InputPort*> dawIn{nullptr};
  std::atomic<InputPort*> surfaceIn{nullptr};
  std::atomic<OutputPort*> dawOut{nullptr};
  std::atomic<OutputPort*> surfaceOut{nullptr};

  // The user-interface thread's own record of each port's opens.
  struct Opens {
    std::uint32_t generation = 0;
    bool gone = false;
  };
  std::array<Opens, kPortCount> opens{};
  HWND noteWindow = nullptr;
  UINT noteMessage = 0;
};

void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2);
void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2);
