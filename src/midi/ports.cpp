#include <windows.h>
#include <mmsystem.h>

#include "app/surface_bridge.h"

namespace {

constexpr std::size_t kErrorTextSize = 128;

HMIDIIN HandleOf(const std::atomic<InputPort*>& slot) {
  const InputPort* port = slot.load(std::memory_order_acquire);
  return port != nullptr ? port->Handle() : nullptr;
}

HMIDIOUT HandleOf(const std::atomic<OutputPort*>& slot) {
  const OutputPort* port = slot.load(std::memory_order_acquire);
  return port != nullptr ? port->Handle() : nullptr;
}

}  // namespace

HMIDIIN SurfaceBridge::DawInHandle() const { return HandleOf(dawIn); }
HMIDIIN SurfaceBridge::SurfaceInHandle() const { return HandleOf(surfaceIn); }
HMIDIOUT SurfaceBridge::DawOutHandle() const { return HandleOf(dawOut); }
HMIDIOUT SurfaceBridge::SurfaceOutHandle() const { return HandleOf(surfaceOut); }

bool SurfaceBridge::OpenInput(std::atomic<InputPort*>& slot, unsigned device, MidiInputCallback callback) {
  bool started = false;
  InputPort* port = InputPort::Open(device, callback, this, &started);
  // A port that opened but failed later stays open until its path closes.
  slot.store(port, std::memory_order_release);
  return port != nullptr && started;
}

bool SurfaceBridge::OpenDawInput(unsigned device) { return OpenInput(dawIn, device, DawInputCallback); }

bool SurfaceBridge::OpenSurfaceInput(unsigned device) {
  return OpenInput(surfaceIn, device, SurfaceInputCallback);
}

bool SurfaceBridge::OpenDawOutput(unsigned device) {
  MMRESULT error = MMSYSERR_NOERROR;
  OutputPort* port = OutputPort::Open(device, &error);
  if (port != nullptr) {
    dawOut.store(port, std::memory_order_release);
    return true;
  }
  char text[kErrorTextSize] = {};
  midiOutGetErrorTextA(error, text, sizeof(text));
  speech.Report(text);
  return false;
}

bool SurfaceBridge::OpenSurfaceOutput(unsigned device) {
  MMRESULT error = MMSYSERR_NOERROR;
  OutputPort* port = OutputPort::Open(device, &error);
  surfaceOut.store(port, std::memory_order_release);
  return port != nullptr;
}

// The input goes before its output, so that no callback sends to an output
// that is closing.
void SurfaceBridge::CloseDawToSurface() {
  InputPort::Close(dawIn.exchange(nullptr, std::memory_order_acq_rel));
  OutputPort::Close(surfaceOut.exchange(nullptr, std::memory_order_acq_rel));
}

void SurfaceBridge::CloseSurfaceToDaw() {
  InputPort::Close(surfaceIn.exchange(nullptr, std::memory_order_acq_rel));
  OutputPort::Close(dawOut.exchange(nullptr, std::memory_order_acq_rel));
}

void SurfaceBridge::CloseAllPorts() {
  CloseSurfaceToDaw();
  CloseDawToSurface();
}

// The callbacks only move MIDI: forward, mirror, queue what is to be said.
void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2) {
  (void)handle;
  auto* port = reinterpret_cast<InputPort*>(instance);
  if (port->Closing()) return;
  port->Owner()->OnDawInput(*port, message, param1, param2);
}

void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2) {
  (void)handle;
  auto* port = reinterpret_cast<InputPort*>(instance);
  if (port->Closing()) return;
  port->Owner()->OnSurfaceInput(*port, message, param1, param2);
}
