#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <string>

#include "app/surface_bridge.h"
#include "midi/messages.h"

namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;

void Requeue(HMIDIIN handle, MIDIHDR& header) { midiInAddBuffer(handle, &header, sizeof(MIDIHDR)); }

// The receive buffer a MIM_LONGDATA or MIM_LONGERROR event returns, if it is
// one of this input's own; anything else is not touched.
MIDIHDR* ReturnedHeader(std::array<MIDIHDR, kReceiveBuffers>& headers, DWORD_PTR param1) {
  for (MIDIHDR& header : headers) {
    if (reinterpret_cast<DWORD_PTR>(&header) == param1) return &header;
  }
  return nullptr;
}

}  // namespace

bool SurfaceBridge::ForwardSysEx(std::atomic<std::uint8_t>& state, UINT message,
                                 const MIDIHDR& header, HMIDIOUT output, LongMessageOutbox& outbox) {
  if (message == MIM_LONGERROR) {
    // A broken transmission: nothing of it is passed on; the next buffer
    // starts afresh.
    state.fetch_and(static_cast<std::uint8_t>(~kSysExInProgress), std::memory_order_relaxed);
    return false;
  }
  const std::uint32_t recorded =
      header.dwBytesRecorded < header.dwBufferLength ? header.dwBytesRecorded : header.dwBufferLength;
  if (recorded == 0) return false;
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(header.lpData);

  // Forward exactly what the port recorded; a transmission longer than one
  // buffer goes on piece by piece as its buffers come back.
  SysExBuffer piece;
  if (piece.AssignFrom(bytes, recorded)) piece.Send(output, outbox);

  if (bytes[recorded - 1] != kSysExEnd) {
    state.fetch_or(kSysExInProgress, std::memory_order_relaxed);
    return false;
  }
  state.fetch_and(static_cast<std::uint8_t>(~kSysExInProgress), std::memory_order_relaxed);
  // Data bytes are below 80 (hex), so a buffer that begins with F0 begins a
  // message, even after a transmission that never ended.
  return bytes[0] == kSysExStart;
}

void SurfaceBridge::OnDawInput(HMIDIIN handle, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  (void)param2;
  switch (message) {
    case MIM_DATA: {
      // The surface gets the message before anything is stored or spoken.
      const MidiShortMessage received = MidiShortMessage::FromPacked(param1);
      received.Send(surfaceOut);
      DecodeDawMessage(received.status, received.data1, received.data2);
      return;
    }
    case MIM_LONGDATA:
    case MIM_LONGERROR: {
      MIDIHDR* header = ReturnedHeader(dawInHeader, param1);
      // While the port closes, returned buffers are left alone.
      if (header == nullptr || (dawSysExState.load(std::memory_order_relaxed) & kPortClosing)) return;
      if (ForwardSysEx(dawSysExState, message, *header, surfaceOut, surfaceOutbox)) {
        UpdateLcd(reinterpret_cast<const std::uint8_t*>(header->lpData),
                  std::min(header->dwBytesRecorded, header->dwBufferLength));
      }
      Requeue(handle, *header);
      return;
    }
    case MIM_OPEN:
    case MIM_CLOSE:
    case MIM_ERROR:
    case MIM_MOREDATA:
      return;
    default:
      speech.Say(std::string(" unknown ") + "DAW message", false);
      return;
  }
}

void SurfaceBridge::OnSurfaceInput(HMIDIIN handle, UINT message, DWORD_PTR param1,
                                   DWORD_PTR param2) {
  (void)param2;
  switch (message) {
    case MIM_DATA: {
      const MidiShortMessage received = MidiShortMessage::FromPacked(param1);
      HandleModeSwitch(received.status, received.data1, received.data2);
      // Read after the mode switch: the press that turns ID mode on is
      // handled in ID mode, the one that turns it off in active mode.
      if (InIdMode()) {
        AnnounceIdMode(received.status, received.data1, received.data2);
        return;
      }
      received.Send(dawOut);
      AnnounceActive(received.status, received.data1, received.data2);
      return;
    }
    case MIM_LONGDATA:
    case MIM_LONGERROR: {
      MIDIHDR* header = ReturnedHeader(surfaceInHeader, param1);
      if (header == nullptr || (surfaceSysExState.load(std::memory_order_relaxed) & kPortClosing)) {
        return;
      }
      ForwardSysEx(surfaceSysExState, message, *header, dawOut, dawOutbox);
      Requeue(handle, *header);
      return;
    }
    case MIM_OPEN:
    case MIM_CLOSE:
    case MIM_ERROR:
    case MIM_MOREDATA:
      return;
    default:
      speech.Say(std::string(" unknown ") + "MIDI event", false);
      return;
  }
}
