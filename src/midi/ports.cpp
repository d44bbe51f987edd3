#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "app/surface_bridge.h"

namespace {

// midiInClose answers MIDIERR_STILLPLAYING while a receive buffer is still
// queued. The reset before it returns every buffer, but a callback that was
// already running may queue one again; so reset again before each retry,
// and give up after two seconds rather than hang the window.
constexpr DWORD kInputCloseLimitMs = 2000;

void CloseInputHandle(HMIDIIN handle) {
  const DWORD start = GetTickCount();
  while (midiInClose(handle) == MIDIERR_STILLPLAYING) {
    if (GetTickCount() - start >= kInputCloseLimitMs) return;
    Sleep(0);
    midiInReset(handle);
  }
}

}  // namespace

SurfaceBridge::InputPort SurfaceBridge::DawInput() {
  return InputPort{dawIn, dawInContext, dawInHeader, dawInArea, dawSysExState, DawInputCallback};
}

SurfaceBridge::InputPort SurfaceBridge::SurfaceInput() {
  return InputPort{surfaceIn,       surfaceInContext,   surfaceInHeader,
                   surfaceInArea,   surfaceSysExState, SurfaceInputCallback};
}

bool SurfaceBridge::OpenInput(const InputPort& port, unsigned device) {
  port.context.owner = this;
  port.context.reserved = 0;
  port.state.store(0, std::memory_order_relaxed);
  // A function callback without MIDI_IO_STATUS: the system never sends
  // MIM_MOREDATA.
  if (midiInOpen(&port.handle, device, reinterpret_cast<DWORD_PTR>(port.callback),
                 reinterpret_cast<DWORD_PTR>(&port.context), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    port.handle = nullptr;
    return false;
  }
  // From here on a failure leaves the port open; the next close of its path
  // closes it.
  for (std::size_t i = 0; i < kReceiveBuffers; ++i) {
    MIDIHDR& header = port.headers[i];
    header = MIDIHDR{};
    header.lpData = reinterpret_cast<LPSTR>(port.areas[i].data());
    header.dwBufferLength = kReceiveAreaSize;
    if (midiInPrepareHeader(port.handle, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) return false;
    if (midiInAddBuffer(port.handle, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) return false;
  }
  return midiInStart(port.handle) == MMSYSERR_NOERROR;
}

bool SurfaceBridge::OpenDawInput(unsigned device) { return OpenInput(DawInput(), device); }

bool SurfaceBridge::OpenSurfaceInput(unsigned device) { return OpenInput(SurfaceInput(), device); }

bool SurfaceBridge::OpenDawOutput(unsigned device) {
  const MMRESULT error = midiOutOpen(&dawOut, device, 0, 0, CALLBACK_NULL);
  if (error == MMSYSERR_NOERROR) return true;
  dawOut = nullptr;
  char text[128] = {};
  midiOutGetErrorTextA(error, text, sizeof(text));
  speech.Say(text, false);
  return false;
}

bool SurfaceBridge::OpenSurfaceOutput(unsigned device) {
  if (midiOutOpen(&surfaceOut, device, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR) return true;
  surfaceOut = nullptr;
  return false;
}

void SurfaceBridge::CloseInput(const InputPort& port) {
  if (port.handle == nullptr) return;
  // The closing bit must be set before the reset returns the buffers, so the
  // callback neither forwards nor re-queues them.
  port.state.fetch_or(kPortClosing, std::memory_order_relaxed);
  midiInReset(port.handle);
  CloseInputHandle(port.handle);
  for (MIDIHDR& header : port.headers) midiInUnprepareHeader(port.handle, &header, sizeof(MIDIHDR));
  port.handle = nullptr;
}

void SurfaceBridge::CloseOutput(HMIDIOUT& output, LongMessageOutbox& outbox) {
  if (output == nullptr) return;
  outbox.Drain(output);
  midiOutClose(output);
  output = nullptr;
}

void SurfaceBridge::CloseDawToSurface() {
  CloseInput(DawInput());
  CloseOutput(surfaceOut, surfaceOutbox);
}

void SurfaceBridge::CloseSurfaceToDaw() {
  CloseInput(SurfaceInput());
  CloseOutput(dawOut, dawOutbox);
}

void SurfaceBridge::CloseAllPorts() {
  CloseSurfaceToDaw();
  CloseDawToSurface();
}

void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2) {
  const InputContext* context = reinterpret_cast<const InputContext*>(instance);
  context->owner->OnDawInput(handle, message, param1, param2);
}

void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2) {
  const InputContext* context = reinterpret_cast<const InputContext*>(instance);
  context->owner->OnSurfaceInput(handle, message, param1, param2);
}
