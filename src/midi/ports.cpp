#include "midi/midi_ports.h"

#include <windows.h>
#include <mmsystem.h>

#include "announce/announcer.h"
#include "speech/speech_output.h"

namespace {

constexpr std::size_t kErrorTextSize = 128;
// Two LCD rows, every LED, ring and fader take about 0.2 s on a DIN cable.
constexpr DWORD kRestoreSendMs = 500;

// The length of the short message that begins with status: a program
// change or channel pressure has one data byte, the other channel messages
// two; a system message but a system-exclusive one is passed as one byte,
// as nothing the program writes of its own is one.
std::size_t ShortMessageLength(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  if (kind == 0xC0 || kind == 0xD0) return 2;
  return kind < 0xF0 ? 3 : 1;
}

// Complete messages, back to back, into an output that no input sends to
// yet. A system-exclusive message goes in pieces as received ones would; a
// stray data byte where a status belongs is skipped, never sent.
void WriteMessages(OutputPort& output, const std::vector<std::uint8_t>& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint8_t status = bytes[at];
    if (status < 0x80) {
      ++at;
      continue;
    }
    if (status == kSysExStart) {
      std::size_t end = at + 1;
      while (end < bytes.size() && bytes[end] != kSysExEnd) ++end;
      end = end < bytes.size() ? end + 1 : end;
      const bool ended = bytes[end - 1] == kSysExEnd;
      for (std::size_t piece = at; piece < end; piece += kSysExPieceSize) {
        const std::size_t length = end - piece < kSysExPieceSize ? end - piece : kSysExPieceSize;
        output.AddPiece(&bytes[piece], static_cast<std::uint32_t>(length), piece == at, ended && piece + length == end);
      }
      at = end;
      continue;
    }
    const std::size_t length = ShortMessageLength(status);
    if (at + length > bytes.size()) return;
    output.SendShort(MidiShortMessage(status, length > 1 ? bytes[at + 1] : 0, length > 2 ? bytes[at + 2] : 0));
    at += length;
  }
}

// Every unit's inputs of one side share its callback.
MidiInputCallback CallbackOf(InputSide side) {
  return side == InputSide::Daw ? DawInputCallback : SurfaceInputCallback;
}

}  // namespace

MidiPorts::MidiPorts(Announcer& announcing, const SpeechOutput& reports, std::size_t count)
    : announcer(announcing),
      speech(reports),
      unitCount(count),
      units(new MidiUnit[count]) {
  for (std::size_t unit = 0; unit < unitCount; ++unit) {
    units[unit].ports = this;
    units[unit].unit = unit;
  }
}

MidiPorts::~MidiPorts() { CloseAllPorts(); }

void MidiPorts::SendGoneNotesTo(HWND window, UINT message) {
  noteWindow = window;
  noteMessage = message;
}

InputPort* MidiPorts::Input(PortId port) const {
  if (!HasPort(port) || !RoleData(port).input) return nullptr;
  return RecordOf(port).input.load(std::memory_order_acquire);
}

OutputPort* MidiPorts::Output(PortId port) const {
  if (!HasPort(port) || RoleData(port).input) return nullptr;
  return RecordOf(port).output.load(std::memory_order_acquire);
}

bool MidiPorts::OpenPort(PortId port, unsigned device, bool speakFailure,
                         const std::vector<std::uint8_t>* firstMessages) {
  return Open(port, device, speakFailure, firstMessages, false);
}

bool MidiPorts::OpenPortRestoring(PortId port, unsigned device) {
  return !RoleData(port).input && Open(port, device, false, nullptr, true);
}

bool MidiPorts::Open(PortId port, unsigned device, bool speakFailure,
                     const std::vector<std::uint8_t>* firstMessages, bool restore) {
  if (!HasPort(port)) return false;
  const PortRole& role = RoleData(port);
  MidiUnit& unit = UnitOf(port);
  PortRecord& record = RecordOf(port);
  ++record.generation;
  record.gone = false;
  const PortNote note{noteWindow, noteMessage, static_cast<WPARAM>(PortIndex(port)),
                      static_cast<LPARAM>(record.generation)};
  MMRESULT error = MMSYSERR_NOERROR;
  if (role.input) {
    announcer.InputOpening(unit.unit, role.side == InputSide::Daw);
    const MidiInputCallback callback = CallbackOf(role.side);
    bool started = false;
    InputPort* opened = InputPort::Open(device, callback, &unit, note, &started, &error);
    // A port that opened but failed later stays open until its path closes.
    record.input.store(opened, std::memory_order_release);
    return opened != nullptr && started;
  }
  OutputPort* opened = OutputPort::Open(device, &error, note);
  // Still the user-interface thread's alone: what it writes now is ahead of
  // everything the path's input sends once the port is published.
  if (opened != nullptr && firstMessages != nullptr) WriteMessages(*opened, *firstMessages);
  if (opened != nullptr && restore) {
    std::vector<std::uint8_t> shown;
    announcer.AppendRestoreMessages(unit.unit, shown);
    WriteMessages(*opened, shown);
  }
  const std::size_t written = opened != nullptr ? opened->WrittenMark() : 0;
  record.output.store(opened, std::memory_order_release);
  // The surface shows again what it showed before the port is said to be
  // back; what the DAW sends meanwhile waits behind it.
  if (opened != nullptr && restore) opened->WaitUntilSent(written, kRestoreSendMs);
  if (opened != nullptr) return true;
  if (speakFailure && role.speaksFailure) {
    char text[kErrorTextSize] = {};
    midiOutGetErrorTextA(error, text, sizeof(text));
    speech.Report(text);
  }
  return false;
}

bool MidiPorts::PortOpen(PortId port) const {
  return RoleData(port).input ? Input(port) != nullptr : Output(port) != nullptr;
}

void MidiPorts::ClosePort(PortId port, const CloseDeadline& deadline) {
  if (!HasPort(port)) return;
  const PortRole& role = RoleData(port);
  MidiUnit& unit = UnitOf(port);
  PortRecord& record = RecordOf(port);
  const bool gone = record.gone;
  record.gone = false;
  if (role.input) {
    InputPort* closing = record.input.exchange(nullptr, std::memory_order_acq_rel);
    InputPort::Close(closing, deadline);
    if (role.side == InputSide::Surface && closing != nullptr) OnSurfaceInputClosed(unit.unit);
    return;
  }
  OutputPort* closing = record.output.exchange(nullptr, std::memory_order_seq_cst);
  if (closing == nullptr) return;
  // The path's input may still be sending to it from an event that read the
  // output before it was taken away.
  const InputPort* feeder = unit.port[PortIndex(role.partner)].input.load(std::memory_order_seq_cst);
  if (feeder != nullptr) feeder->AwaitCallbackReturn();
  OutputPort::Close(closing, deadline, gone);
}

// A surface that went (or is being replaced) must not come back with a
// finder still taking its keys, which a user may have forgotten; nor can
// a key whose press was taken be released on the closed input.
void MidiPorts::OnSurfaceInputClosed(std::size_t unit) {
  ForgetSwallowedKeys(unit);
  HWND finder = finderWindow.exchange(nullptr, std::memory_order_acq_rel);
  if (finder != nullptr) {
    PostMessageA(finder, finderMessage.load(std::memory_order_relaxed), kFinderInputClosed,
                 static_cast<LPARAM>(unit));
  }
}

// The input goes before its output, so that no callback sends to an output
// that is closing. Ports closed together share one deadline.
void MidiPorts::ClosePath(PortId input) {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  ClosePort(input, deadline);
  ClosePort(PathPartner(input), deadline);
}

void MidiPorts::Disconnect(PortId port) {
  if (!HasPort(port)) return;
  PortRecord& record = RecordOf(port);
  record.gone = true;
  ClosePort(port, CloseDeadline::Passed());
  record.watch.waiting = true;
  record.watch.failedOpens = 0;
}

void MidiPorts::CloseUnit(std::size_t unit) {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  for (PortId role : kCloseOrder) ClosePort(UnitPort(unit, role), deadline);
}

// Every unit's ports share one deadline.
void MidiPorts::CloseAllPorts() {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  for (std::size_t unit = 0; unit < unitCount; ++unit) {
    for (PortId role : kCloseOrder) ClosePort(UnitPort(unit, role), deadline);
  }
}

// Starting a running input does nothing; one whose device went answers.
bool MidiPorts::InputGone(PortId port) const {
  const InputPort* input = Input(port);
  if (input == nullptr) return false;
  const MMRESULT answer = midiInStart(input->Handle());
  return answer == MMSYSERR_NODRIVER || answer == MMSYSERR_INVALHANDLE;
}

void MidiPorts::RearmGoneNote(PortId port) {
  if (InputPort* input = Input(port)) input->RearmGoneNote();
}

namespace {

using InputHandler = void (MidiPorts::*)(InputPort&, UINT, DWORD_PTR, DWORD_PTR);

// One event of either input, for the handler of its side; the port is the
// instance data, and its owner the record of its unit.
inline void HandleInputEvent(InputHandler handler, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                             DWORD_PTR param2) {
  auto* port = reinterpret_cast<InputPort*>(instance);
  if (port->Closing()) return;
  port->EnterCallback();
  (port->Owner()->ports->*handler)(*port, message, param1, param2);
  port->LeaveCallback();
}

}  // namespace

// The callbacks only move MIDI: forward, mirror, queue what is to be said.
void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2) {
  (void)handle;
  HandleInputEvent(&MidiPorts::OnDawInput, message, instance, param1, param2);
}

void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2) {
  (void)handle;
  HandleInputEvent(&MidiPorts::OnSurfaceInput, message, instance, param1, param2);
}
