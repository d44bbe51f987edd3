#include "midi/midi_ports.h"

#include <windows.h>
#include <mmsystem.h>

#include "speech/speech_output.h"

namespace {

constexpr std::size_t kErrorTextSize = 128;

}  // namespace

// What differs between the four ports. An input has its slot and callback;
// an output its slot and the input of its path, whose callback sends to it.
struct MidiPorts::PortRole {
  std::atomic<InputPort*> MidiPorts::*input;
  MidiInputCallback callback;
  std::atomic<OutputPort*> MidiPorts::*output;
  std::atomic<InputPort*> MidiPorts::*feeder;
  // Only the DAW output speaks the system's reason when it fails to open.
  bool speaksFailure;
};

MidiPorts::MidiPorts(Announcer& announcing, const SpeechOutput& reports) : announcer(announcing), speech(reports) {}

MidiPorts::~MidiPorts() { CloseAllPorts(); }

void MidiPorts::SendGoneNotesTo(HWND window, UINT message) {
  noteWindow = window;
  noteMessage = message;
}

InputPort* MidiPorts::Input(PortId port) const {
  const PortRole& role = RoleOf(port);
  return role.input != nullptr ? (this->*role.input).load(std::memory_order_acquire) : nullptr;
}

OutputPort* MidiPorts::Output(PortId port) const {
  const PortRole& role = RoleOf(port);
  return role.output != nullptr ? (this->*role.output).load(std::memory_order_acquire) : nullptr;
}

bool MidiPorts::OpenPort(PortId port, unsigned device, bool speakFailure) {
  const PortRole& role = RoleOf(port);
  Opens& record = opens[Index(port)];
  ++record.generation;
  record.gone = false;
  const PortNote note{noteWindow, noteMessage, static_cast<WPARAM>(port), static_cast<LPARAM>(record.generation)};
  MMRESULT error = MMSYSERR_NOERROR;
  if (role.input != nullptr) {
    bool started = false;
    InputPort* opened = InputPort::Open(device, role.callback, this, note, &started, &error);
    // A port that opened but failed later stays open until its path closes.
    (this->*role.input).store(opened, std::memory_order_release);
    return opened != nullptr && started;
  }
  OutputPort* opened = OutputPort::Open(device, &error, note);
  (this->*role.output).store(opened, std::memory_order_release);
  if (opened != nullptr) return true;
  if (speakFailure && role.speaksFailure) {
    char text[kErrorTextSize] = {};
    midiOutGetErrorTextA(error, text, sizeof(text));
    speech.Report(text);
  }
  return false;
}

bool MidiPorts::PortOpen(PortId port) const {
  return RoleOf(port).input != nullptr ? Input(port) != nullptr : Output(port) != nullptr;
}

void MidiPorts::ClosePort(PortId port, const CloseDeadline& deadline) {
  const PortRole& role = RoleOf(port);
  Opens& record = opens[Index(port)];
  const bool gone = record.gone;
  record.gone = false;
  if (role.input != nullptr) {
    InputPort::Close((this->*role.input).exchange(nullptr, std::memory_order_acq_rel), deadline);
    return;
  }
  OutputPort* closing = (this->*role.output).exchange(nullptr, std::memory_order_seq_cst);
  if (closing == nullptr) return;
  // The path's input may still be sending to it from an event that read the
  // output before it was taken away.
  if (const InputPort* feeder = (this->*role.feeder).load(std::memory_order_seq_cst)) feeder->AwaitCallbackReturn();
  OutputPort::Close(closing, deadline, gone);
}

// The input goes before its output, so that no callback sends to an output
// that is closing. Ports closed together share one deadline.
void MidiPorts::CloseDawToSurface() {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  ClosePort(PortId::DawIn, deadline);
  ClosePort(PortId::SurfaceOut, deadline);
}

void MidiPorts::CloseSurfaceToDaw() {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  ClosePort(PortId::SurfaceIn, deadline);
  ClosePort(PortId::DawOut, deadline);
}

void MidiPorts::CloseAllPorts() {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  ClosePort(PortId::SurfaceIn, deadline);
  ClosePort(PortId::DawOut, deadline);
  ClosePort(PortId::DawIn, deadline);
  ClosePort(PortId::SurfaceOut, deadline);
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
// instance data.
inline void HandleInputEvent(InputHandler handler, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                             DWORD_PTR param2) {
  auto* port = reinterpret_cast<InputPort*>(instance);
  if (port->Closing()) return;
  port->EnterCallback();
  (port->Owner()->*handler)(*port, message, param1, param2);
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

// In the order of PortId.
const MidiPorts::PortRole& MidiPorts::RoleOf(PortId port) {
  static const PortRole kRoles[kPortCount] = {
      {nullptr, nullptr, &MidiPorts::dawOut, &MidiPorts::surfaceIn, true},
      {&MidiPorts::dawIn, DawInputCallback, nullptr, nullptr, false},
      {nullptr, nullptr, &MidiPorts::surfaceOut, &MidiPorts::dawIn, false},
      {&MidiPorts::surfaceIn, SurfaceInputCallback, nullptr, nullptr, false},
  };
  return kRoles[Index(port)];
}
