#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "app/surface_bridge.h"
#include "midi/messages.h"

namespace {

constexpr const char* kDropReport = " full: system exclusive messages dropped";

// The bytes the system recorded in a returned buffer, never more than it holds.
std::uint32_t Recorded(const MIDIHDR& header) {
  return header.dwBytesRecorded < header.dwBufferLength ? header.dwBytesRecorded : header.dwBufferLength;
}

HMIDIOUT HandleOf(const OutputPort* output) { return output != nullptr ? output->Handle() : nullptr; }

}  // namespace

void SurfaceBridge::OnLongData(InputPort& port, UINT message, DWORD_PTR param1, OutputPort* output,
                               bool fromDaw) {
  MIDIHDR* header = port.ReturnedHeader(param1);
  if (header == nullptr) return;
  const std::uint32_t recorded = Recorded(*header);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
  // MIM_LONGERROR is a broken transmission: nothing of it is passed on, and
  // the next buffer starts afresh.
  if (message == MIM_LONGERROR || recorded == 0) {
    if (message == MIM_LONGERROR) port.MarkInProgress(false);
    port.Requeue(*header);
    return;
  }
  // Data bytes are below 80 (hex), so a buffer that begins with F0 begins a
  // message, even after a transmission that never ended.
  const bool begins = bytes[0] == kSysExStart;
  const bool ends = bytes[recorded - 1] == kSysExEnd;
  port.MarkInProgress(!ends);
  if (output != nullptr && !output->AddPiece(bytes, recorded, begins, ends) && output->TakeFirstDropReport()) {
    speech.Say(std::string(fromDaw ? kMackieMidiOut : kDawMidiOut) + kDropReport, false);
  }
  // The surface has the message (or it is on its way) before the mirror
  // changes.
  if (fromDaw && begins && ends) UpdateLcd(bytes, recorded);
  port.Requeue(*header);
}

void SurfaceBridge::OnDawInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  (void)param2;
  port.RetryRequeues();
  switch (message) {
    case MIM_DATA: {
      // The surface gets the message before anything is stored or spoken.
      const MidiShortMessage received = MidiShortMessage::FromPacked(param1);
      received.Send(HandleOf(surfaceOut.load(std::memory_order_acquire)));
      DecodeDawMessage(received.status, received.data1, received.data2);
      return;
    }
    case MIM_LONGDATA:
    case MIM_LONGERROR:
      OnLongData(port, message, param1, surfaceOut.load(std::memory_order_acquire), true);
      return;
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

void SurfaceBridge::OnSurfaceInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  (void)param2;
  port.RetryRequeues();
  switch (message) {
    case MIM_DATA: {
      const MidiShortMessage received = MidiShortMessage::FromPacked(param1);
      const bool switched = HandleModeSwitch(received.status, received.data1, received.data2);
      // Read after the mode switch: the press that turns ID mode on is
      // handled in ID mode, the one that turns it off in active mode.
      if (InIdMode()) {
        if (switched) SayMode();
        AnnounceIdMode(received.status, received.data1, received.data2);
        return;
      }
      // What an event makes spoken follows what it forwards.
      received.Send(HandleOf(dawOut.load(std::memory_order_acquire)));
      if (switched) SayMode();
      AnnounceActive(received.status, received.data1, received.data2);
      return;
    }
    case MIM_LONGDATA:
    case MIM_LONGERROR:
      OnLongData(port, message, param1, dawOut.load(std::memory_order_acquire), false);
      return;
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
