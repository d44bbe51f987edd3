#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "announce/announcer.h"
#include "midi/messages.h"
#include "midi/midi_ports.h"
#include "midi/port_id.h"
#include "speech/speech_output.h"
#include "surface/mcu_protocol.h"

namespace {

constexpr const char* kDropReport = " full: system exclusive messages dropped";
constexpr const char* kShortDropReport = " full: messages dropped";

// The bytes the system recorded in a returned buffer, never more than it holds.
std::uint32_t Recorded(const MIDIHDR& header) {
  return header.dwBytesRecorded < header.dwBufferLength ? header.dwBytesRecorded : header.dwBufferLength;
}

}  // namespace

void MidiPorts::OnLongData(InputPort& port, UINT message, DWORD_PTR param1, OutputPort* output,
                               bool fromDaw) {
  MIDIHDR* header = port.ReturnedHeader(param1);
  if (header == nullptr) return;
  const std::uint32_t recorded = Recorded(*header);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
  // MIM_LONGERROR is a broken transmission: nothing of it is passed on, and
  // the next buffer starts afresh.
  if (message == MIM_LONGERROR || recorded == 0) {
    port.Requeue(*header);
    return;
  }
  // Data bytes are below 80 (hex), so a buffer that begins with F0 begins a
  // message, even after a transmission that never ended.
  const bool begins = bytes[0] == kSysExStart;
  const bool ends = bytes[recorded - 1] == kSysExEnd;
  if (output != nullptr && !output->AddPiece(bytes, recorded, begins, ends) && output->TakeDropReport()) {
    speech.Report(std::string(fromDaw ? kMackieMidiOut : kDawMidiOut) + kDropReport);
  }
  // The surface has the message (or it is on its way) before the mirror
  // changes.
  if (fromDaw && begins && ends) announcer.AnnounceLcdWrite(0, bytes, recorded);
  port.Requeue(*header);
}

// What differs between the two inputs; everything else takes one path.
struct MidiPorts::InputSide {
  std::atomic<OutputPort*> MidiPorts::*output;
  void (MidiPorts::*onShortMessage)(const MidiShortMessage&);
  const char* unknownEvent;
  bool fromDaw;
};

namespace {
// The system's MIDI input events, as both inputs handle them.
enum class InputEvent { ShortMessage, LongData, DeviceTrouble, Ignored, Unknown };

InputEvent Classify(UINT message) {
  switch (message) {
    case MIM_DATA:
      return InputEvent::ShortMessage;
    case MIM_LONGDATA:
    case MIM_LONGERROR:
      return InputEvent::LongData;
    // A close the program did not ask for, or an error: the device may have
    // gone away.
    case MIM_CLOSE:
    case MIM_ERROR:
      return InputEvent::DeviceTrouble;
    case MIM_OPEN:
    case MIM_MOREDATA:
      return InputEvent::Ignored;
    default:
      return InputEvent::Unknown;
  }
}
}  // namespace

void MidiPorts::OnInput(InputPort& port, UINT message, DWORD_PTR param1, const InputSide& side) {
  port.RetryRequeues();
  switch (Classify(message)) {
    case InputEvent::ShortMessage:
      (this->*side.onShortMessage)(MidiShortMessage::FromPacked(param1));
      return;
    case InputEvent::LongData:
      OnLongData(port, message, param1, (this->*side.output).load(std::memory_order_acquire), side.fromDaw);
      return;
    case InputEvent::DeviceTrouble:
      port.NoteDeviceTrouble();
      return;
    case InputEvent::Ignored:
      return;
    case InputEvent::Unknown:
      speech.Say(std::string(" unknown ") + side.unknownEvent, false);
      return;
  }
}

void MidiPorts::OnDawInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  (void)param2;
  static constexpr InputSide kDaw{&MidiPorts::surfaceOut, &MidiPorts::RouteFromDaw, "DAW message", true};
  OnInput(port, message, param1, kDaw);
}

void MidiPorts::OnSurfaceInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  (void)param2;
  static constexpr InputSide kSurface{&MidiPorts::dawOut, &MidiPorts::RouteFromSurface, "MIDI event",
                                      false};
  OnInput(port, message, param1, kSurface);
}

// Every short message the program sends goes through one of these two; a
// port that is not open drops it, and so does one whose memory is full,
// which is told as for system-exclusive messages.
void MidiPorts::SendToSurface(const MidiShortMessage& message) { SendShortTo(surfaceOut, kMackieMidiOut, message); }

void MidiPorts::SendToDaw(const MidiShortMessage& message) { SendShortTo(dawOut, kDawMidiOut, message); }

void MidiPorts::SendShortTo(const std::atomic<OutputPort*>& port, const char* portName,
                            const MidiShortMessage& message) {
  OutputPort* output = port.load(std::memory_order_acquire);
  if (output != nullptr && !output->SendShort(message) && output->TakeDropReport()) {
    speech.Report(std::string(portName) + kShortDropReport);
  }
}

// The surface gets the message before anything is stored or spoken.
void MidiPorts::RouteFromDaw(const MidiShortMessage& received) {
  SendToSurface(received);
  announcer.AnnounceDawMessage(0, received.status, received.data1, received.data2);
}

// The announcer judges once, the DAW gets what it was given, and only then
// is anything spoken.
void MidiPorts::RouteFromSurface(const MidiShortMessage& received) {
  const SurfaceVerdict verdict = announcer.JudgeSurfaceMessage(0, received.status, received.data1, received.data2);
  if (verdict.ownMessage) SendToDaw(MidiShortMessage(verdict.ownStatus, verdict.ownData1, verdict.ownData2));
  if (verdict.forward) SendToDaw(received);
  announcer.AnnounceSurfaceMessage(0, verdict, received.status, received.data1, received.data2);
}
