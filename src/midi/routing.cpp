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

// What differs between the two inputs' handling; what they are is the
// input role's (midi/port_roles.h), and everything else takes one path.
struct MidiPorts::InputPath {
  PortId input;
  void (MidiPorts::*onShortMessage)(const MidiUnit&, const MidiShortMessage&);
  PortId Output() const { return RoleData(input).partner; }
  bool FromDaw() const { return RoleData(input).side == InputSide::Daw; }
};

void MidiPorts::ReportDrop(const MidiUnit& unit, PortId role, const char* what) const {
  speech.Report(PortName(UnitPort(unit.unit, role)) + what);
}

void MidiPorts::OnLongData(InputPort& port, UINT message, DWORD_PTR param1, const MidiUnit& unit,
                           const InputPath& path) {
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
  OutputPort* output = unit.Output(path.Output());
  if (output != nullptr && !output->AddPiece(bytes, recorded, begins, ends) && output->TakeDropReport()) {
    ReportDrop(unit, path.Output(), kDropReport);
  }
  // The surface has the message (or it is on its way) before the mirror
  // changes.
  if (path.FromDaw() && begins && ends) announcer.AnnounceLcdWrite(unit.unit, bytes, recorded);
  port.Requeue(*header);
}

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

void MidiPorts::OnInput(InputPort& port, UINT message, DWORD_PTR param1, const InputPath& path) {
  port.RetryRequeues();
  const MidiUnit& unit = *port.Owner();
  switch (Classify(message)) {
    case InputEvent::ShortMessage:
      (this->*path.onShortMessage)(unit, MidiShortMessage::FromPacked(param1));
      return;
    case InputEvent::LongData:
      OnLongData(port, message, param1, unit, path);
      return;
    case InputEvent::DeviceTrouble:
      port.NoteDeviceTrouble();
      return;
    case InputEvent::Ignored:
      return;
    case InputEvent::Unknown:
      speech.Say(std::string(" unknown ") + RoleData(path.input).unknownEvent, false);
      return;
  }
}

void MidiPorts::OnDawInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  (void)param2;
  static constexpr InputPath kDaw{PortId::DawIn, &MidiPorts::RouteFromDaw};
  OnInput(port, message, param1, kDaw);
}

void MidiPorts::OnSurfaceInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  (void)param2;
  static constexpr InputPath kSurface{PortId::SurfaceIn, &MidiPorts::RouteFromSurface};
  OnInput(port, message, param1, kSurface);
}

// Every short message the program sends goes through here; a port that is
// not open drops it, and so does one whose memory is full, which is told as
// for system-exclusive messages.
void MidiPorts::SendShortTo(const MidiUnit& unit, PortId role, const MidiShortMessage& message) {
  OutputPort* output = unit.Output(role);
  if (output != nullptr && !output->SendShort(message) && output->TakeDropReport()) {
    ReportDrop(unit, role, kShortDropReport);
  }
}

// The surface gets the message before anything is stored or spoken.
void MidiPorts::RouteFromDaw(const MidiUnit& unit, const MidiShortMessage& received) {
  SendShortTo(unit, RoleData(PortId::DawIn).partner, received);
  announcer.AnnounceDawMessage(unit.unit, received.status, received.data1, received.data2);
}

namespace {

// A key's press, as the finder takes it: the fader touches are not keys to
// name, and a finder must never hold back a fader move's touch.
bool IsKeyPress(const MidiShortMessage& message) {
  return message.status == kNoteOn && message.data2 != kReleased && message.data1 < kFindableNotes &&
         (message.data1 < kFaderTouch1 || message.data1 > kMasterFaderTouch);
}

bool IsKeyRelease(const MidiShortMessage& message) {
  return (message.status == kNoteOn && message.data2 == kReleased) || message.status == kNoteOff;
}

}  // namespace

void MidiPorts::FindKeys(HWND window, UINT message) {
  finderMessage.store(message, std::memory_order_relaxed);
  finderWindow.store(window, std::memory_order_release);
}

void MidiPorts::StopFindingKeys() { finderWindow.store(nullptr, std::memory_order_release); }

// Nothing here speaks, locks or allocates: the press is only posted to the
// finder, whose thread says what it is.
bool MidiPorts::TakenByFinder(const MidiUnit& unit, const MidiShortMessage& received) {
  if (IsKeyRelease(received)) {
    if (received.data1 >= kFindableNotes) return false;
    return unit.swallowed[received.data1].exchange(false, std::memory_order_relaxed);
  }
  if (!IsKeyPress(received)) return false;
  HWND finder = finderWindow.load(std::memory_order_acquire);
  if (finder == nullptr) return false;
  unit.swallowed[received.data1].store(true, std::memory_order_relaxed);
  PostMessageA(finder, finderMessage.load(std::memory_order_relaxed), received.data1,
               static_cast<LPARAM>(unit.unit));
  return true;
}

// Only once the input is closed, so no callback of it runs any more.
void MidiPorts::ForgetSwallowedKeys(std::size_t unit) {
  for (std::atomic<bool>& key : units[unit].swallowed) key.store(false, std::memory_order_relaxed);
}

// The announcer judges once, the DAW gets what it was given, and only then
// is anything spoken. A key the finder takes reaches neither.
void MidiPorts::RouteFromSurface(const MidiUnit& unit, const MidiShortMessage& received) {
  if (TakenByFinder(unit, received)) return;
  const SurfaceVerdict verdict =
      announcer.JudgeSurfaceMessage(unit.unit, received.status, received.data1, received.data2);
  constexpr PortId kToDaw = RoleData(PortId::SurfaceIn).partner;
  if (verdict.ownMessage) {
    SendShortTo(unit, kToDaw, MidiShortMessage(verdict.ownStatus, verdict.ownData1, verdict.ownData2));
  }
  if (verdict.forward) SendShortTo(unit, kToDaw, received);
  announcer.AnnounceSurfaceMessage(unit.unit, verdict, received.status, received.data1, received.data2);
}
