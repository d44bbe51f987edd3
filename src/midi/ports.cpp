#include <windows.h>
#include <mmsystem.h>

#include "app/surface_bridge.h"

namespace {

constexpr std::size_t kErrorTextSize = 128;

// The handle of the port a slot holds, null while it holds none.
template <class Port>
auto HandleOf(const std::atomic<Port*>& slot) -> decltype(slot.load()->Handle()) {
  const Port* port = slot.load(std::memory_order_acquire);
  return port != nullptr ? port->Handle() : nullptr;
}

}  // namespace

// What differs between the four ports. An input has its slot and callback;
// an output its slot and the input of its path, whose callback sends to it.
struct SurfaceBridge::PortRole {
  std::atomic<InputPort*> SurfaceBridge::*input;
  MidiInputCallback callback;
  std::atomic<OutputPort*> SurfaceBridge::*output;
  std::atomic<InputPort*> SurfaceBridge::*feeder;
  // Only the DAW output speaks the system's reason when it fails to open.
  bool speaksFailure;
};

HMIDIIN SurfaceBridge::DawInHandle() const { return HandleOf(dawIn); }
HMIDIIN SurfaceBridge::SurfaceInHandle() const { return HandleOf(surfaceIn); }
HMIDIOUT SurfaceBridge::DawOutHandle() const { return HandleOf(dawOut); }
HMIDIOUT SurfaceBridge::SurfaceOutHandle() const { return HandleOf(surfaceOut); }

bool SurfaceBridge::OpenPort(PortId port, unsigned device, bool speakFailure) {
  const PortRole& role = RoleOf(port);
  PortWatch& watched = watch[static_cast<std::size_t>(port)];
  ++watched.generation;
  watched.gone = false;
  const PortNote note{noteWindow, kPortGoneNote, static_cast<WPARAM>(port), static_cast<LPARAM>(watched.generation)};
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

bool SurfaceBridge::OpenDawInput(unsigned device) { return OpenPort(PortId::DawIn, device, true); }
bool SurfaceBridge::OpenSurfaceInput(unsigned device) { return OpenPort(PortId::SurfaceIn, device, true); }
bool SurfaceBridge::OpenDawOutput(unsigned device) { return OpenPort(PortId::DawOut, device, true); }
bool SurfaceBridge::OpenSurfaceOutput(unsigned device) { return OpenPort(PortId::SurfaceOut, device, true); }

bool SurfaceBridge::PortOpen(PortId port) const {
  const PortRole& role = RoleOf(port);
  return role.input != nullptr ? (this->*role.input).load(std::memory_order_acquire) != nullptr
                               : (this->*role.output).load(std::memory_order_acquire) != nullptr;
}

void SurfaceBridge::ClosePort(PortId port, const CloseDeadline& deadline) {
  const PortRole& role = RoleOf(port);
  PortWatch& watched = watch[static_cast<std::size_t>(port)];
  const bool gone = watched.gone;
  watched.gone = false;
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
void SurfaceBridge::CloseDawToSurface() {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  ClosePort(PortId::DawIn, deadline);
  ClosePort(PortId::SurfaceOut, deadline);
}

void SurfaceBridge::CloseSurfaceToDaw() {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  ClosePort(PortId::SurfaceIn, deadline);
  ClosePort(PortId::DawOut, deadline);
}

void SurfaceBridge::CloseAllPorts() {
  const CloseDeadline deadline = CloseDeadline::FromNow();
  ClosePort(PortId::SurfaceIn, deadline);
  ClosePort(PortId::DawOut, deadline);
  ClosePort(PortId::DawIn, deadline);
  ClosePort(PortId::SurfaceOut, deadline);
}

// The callbacks only move MIDI: forward, mirror, queue what is to be said.
void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2) {
  (void)handle;
  auto* port = reinterpret_cast<InputPort*>(instance);
  if (port->Closing()) return;
  port->EnterCallback();
  port->Owner()->OnDawInput(*port, message, param1, param2);
  port->LeaveCallback();
}

void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2) {
  (void)handle;
  auto* port = reinterpret_cast<InputPort*>(instance);
  if (port->Closing()) return;
  port->EnterCallback();
  port->Owner()->OnSurfaceInput(*port, message, param1, param2);
  port->LeaveCallback();
}

// In the order of PortId.
const SurfaceBridge::PortRole& SurfaceBridge::RoleOf(PortId port) {
  static const PortRole kRoles[kPortCount] = {
      {nullptr, nullptr, &SurfaceBridge::dawOut, &SurfaceBridge::surfaceIn, true},
      {&SurfaceBridge::dawIn, DawInputCallback, nullptr, nullptr, false},
      {nullptr, nullptr, &SurfaceBridge::surfaceOut, &SurfaceBridge::dawIn, false},
      {&SurfaceBridge::surfaceIn, SurfaceInputCallback, nullptr, nullptr, false},
  };
  return kRoles[static_cast<std::size_t>(port)];
}
