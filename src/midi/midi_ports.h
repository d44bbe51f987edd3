// The program's MIDI ports, four for each surface unit, and what their input
// callbacks do with what arrives: every short message and every
// system-exclusive piece goes on to the output of its unit's path first,
// then to the announcer.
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
#include <memory>
#include <string>
#include <vector>

#include "midi/close_deadline.h"
#include "midi/devices.h"
#include "midi/input_port.h"
#include "midi/messages.h"
#include "midi/output_port.h"
#include "midi/port_id.h"
#include "midi/port_roles.h"

class Announcer;
class MidiPorts;

// The notes of the keys a finder may be told of: every button note but the
// last, 127, which no key sends.
constexpr std::size_t kFindableNotes = 127;
// What a finder window is posted with wParam when finding stopped because a
// surface input closed (its device unplugged or replaced); lParam is the
// unit. A key's note is always below it.
constexpr WPARAM kFinderInputClosed = 0xFFFF;
class SpeechOutput;

// What the user-interface thread keeps of one port's device, between the
// device changes that Windows announces.
struct PortWatch {
  // The device chosen for the port: its name (empty when not known) and
  // number as stored (NoDevice: none, and the port is never opened unasked).
  std::string device;
  std::uint8_t stored = NoDevice;
  // Closed while its device is away, to be opened when it is back.
  bool waiting = false;
  // Opens that failed since the device was last listed.
  int failedOpens = 0;
};

// One port of a unit, all in one record: the open port, published for the
// callbacks, which read the output of their path while the user-interface
// thread may be opening it (only the slot of the role's kind is used), and
// the user-interface thread's own record of its opens and its device.
struct PortRecord {
  std::atomic<InputPort*> input{nullptr};
  std::atomic<OutputPort*> output{nullptr};
  // Counts the port's opens; a gone note names the open it is about.
  std::uint32_t generation = 0;
  // The port's device answered that it is gone: its next close waits for
  // nothing. An open forgets it.
  bool gone = false;
  PortWatch watch;
};

// One unit: its four ports, indexed by role. An input's owner is its unit's
// record, so its callback finds the output of its path and tells the
// announcer whose message it was without looking anything up.
class MidiUnit {
 public:
  MidiPorts* ports = nullptr;
  std::size_t unit = 0;
  std::array<PortRecord, kPortsPerUnit> port{};
  // The keys whose press the finder took (MidiPorts::FindKeys): their
  // release is not the DAW's either. Written by the surface input's callback
  // (which sees its unit as const) and, once that input is closed, by the
  // user-interface thread.
  mutable std::array<std::atomic<bool>, kFindableNotes> swallowed{};

  OutputPort* Output(PortId role) const { return port[PortIndex(role)].output.load(std::memory_order_acquire); }
};

class MidiPorts {
 public:
  // reports is where the ports' own reports go: an open that failed, a
  // message dropped, an event the system should not send. Every unit's
  // records are made here; nothing is allocated per message.
  MidiPorts(Announcer& announcing, const SpeechOutput& reports, std::size_t unitCount);
  // Closes every port: the callbacks use this object, the announcer and
  // speech until their port is closed.
  ~MidiPorts();
  MidiPorts(const MidiPorts&) = delete;
  MidiPorts& operator=(const MidiPorts&) = delete;

  // Whether the port belongs to one of the units.
  bool HasPort(PortId port) const { return UnitOfPort(port) < unitCount; }

  // Where each port posts its note that its device may be gone (a
  // PortNote naming the port and its open); none before this is called.
  void SendGoneNotesTo(HWND window, UINT message);

  // Each open returns true when the port works. Only the DAW output speaks
  // its failure, and only when asked to. An output is handed firstMessages
  // (complete MIDI messages, back to back) before its path's input can send
  // to it, so nothing overtakes them.
  bool OpenPort(PortId port, unsigned device, bool speakFailure,
                const std::vector<std::uint8_t>* firstMessages = nullptr);
  // A surface output that comes back, opened with what the DAW last showed
  // on its unit written first. That is read once the device has opened, the
  // moment before the port is published, so that the least of what the
  // DAW sends meanwhile (to a port not yet there) is missing from it.
  // Fails silently.
  bool OpenPortRestoring(PortId port, unsigned device);
  // Closes one port; ports closed together share the deadline. An output
  // taken away from under its path's running input is closed once no event
  // of that input still uses it.
  void ClosePort(PortId port, const CloseDeadline& deadline);
  // The path of an input (any unit's): the input before the output it
  // forwards to, with one deadline.
  void ClosePath(PortId input);
  // All four ports of a unit, with one deadline.
  void CloseUnit(std::size_t unit);
  void CloseAllPorts();
  bool PortOpen(PortId port) const;

  // See PortRecord.
  std::uint32_t Generation(PortId port) const { return RecordOf(port).generation; }
  void MarkGone(PortId port) { RecordOf(port).gone = true; }
  bool Gone(PortId port) const { return RecordOf(port).gone; }
  // What the user-interface thread keeps of the port's device.
  PortWatch& Watch(PortId port) { return RecordOf(port).watch; }
  const PortWatch& Watch(PortId port) const { return RecordOf(port).watch; }
  // The port's device is gone, or as good as: the port is closed without
  // waiting for anything it holds, and waits for its device to come back.
  void Disconnect(PortId port);
  // Whether the device of an open input answers it has no driver: unplugged
  // and plugged in again between two looks, it is listed as before, but the
  // port still has the one that went. False for an output.
  bool InputGone(PortId port) const;
  // The device of an input was found working after all: a later sign of its
  // going is posted again.
  void RearmGoneNote(PortId port);

  // Finding keys on the surface, on the user-interface thread. While a
  // finder window is set, a key pressed on any unit's surface goes neither
  // to the DAW nor to the announcer: the window is posted message with the
  // note as wParam and the unit as lParam. The key's release is held back
  // too, even once finding has stopped, since the DAW never saw the press.
  // Faders, V-Pots and fader touches pass as always. Closing a surface
  // input stops finding and posts kFinderInputClosed; a new FindKeys
  // replaces the window.
  void FindKeys(HWND window, UINT message);
  void StopFindingKeys();
  bool FindingKeys() const { return finderWindow.load(std::memory_order_acquire) != nullptr; }

  // The open ports, null while closed (and for a port of the other kind).
  InputPort* Input(PortId port) const;
  OutputPort* Output(PortId port) const;

  // Everything the two inputs of a unit receive (routing.cpp).
  void OnDawInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2);
  void OnSurfaceInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2);

 private:
  struct InputPath;

  bool Open(PortId port, unsigned device, bool speakFailure, const std::vector<std::uint8_t>* firstMessages,
            bool restore);

  // Every event of either input.
  void OnInput(InputPort& port, UINT message, DWORD_PTR param1, const InputPath& path);
  // Every short message the program sends goes through this.
  void SendShortTo(const MidiUnit& unit, PortId role, const MidiShortMessage& message);
  // A short message from each input: sent on, then spoken about.
  void RouteFromDaw(const MidiUnit& unit, const MidiShortMessage& received);
  void RouteFromSurface(const MidiUnit& unit, const MidiShortMessage& received);
  // One returned receive buffer, for either input: passes the piece on to
  // the path's output and, from the DAW, lets the announcer read an LCD
  // write that arrived whole in it.
  void OnLongData(InputPort& port, UINT message, DWORD_PTR param1, const MidiUnit& unit, const InputPath& path);
  // Whether the surface's message is the finder's: a key pressed while
  // finding, or the release of one whose press it took.
  bool TakenByFinder(const MidiUnit& unit, const MidiShortMessage& received);
  // A surface input closed: its keys' releases will never come, and
  // finding stops.
  void ForgetSwallowedKeys(std::size_t unit);
  void OnSurfaceInputClosed(std::size_t unit);
  // A drop from the unit's output of that role, told by the port's name.
  void ReportDrop(const MidiUnit& unit, PortId role, const char* what) const;

  MidiUnit& UnitOf(PortId port) const { return units[UnitOfPort(port)]; }
  PortRecord& RecordOf(PortId port) const { return UnitOf(port).port[PortIndex(RoleOfPort(port))]; }

  Announcer& announcer;
  const SpeechOutput& speech;
  const std::size_t unitCount;
  std::unique_ptr<MidiUnit[]> units;
  HWND noteWindow = nullptr;
  UINT noteMessage = 0;
  // The finder, read by every surface input's callback: the message is
  // stored before the window is published.
  std::atomic<HWND> finderWindow{nullptr};
  std::atomic<UINT> finderMessage{0};
};

// The input callbacks of every unit's "DAW MIDI In" and "Mackie MIDI In".
void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2);
void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2);
