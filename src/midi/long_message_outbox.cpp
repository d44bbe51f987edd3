#include "midi/long_message_outbox.h"

#include <cstring>

bool LongMessageOutbox::WaitDone(const MIDIHDR& header, DWORD limitMs) {
  // The system sets MHDR_DONE from its own thread.
  const volatile DWORD* flags = &header.dwFlags;
  const DWORD start = GetTickCount();
  while ((*flags & MHDR_DONE) == 0) {
    if (GetTickCount() - start >= limitMs) return false;
    Sleep(1);
  }
  return true;
}

MMRESULT LongMessageOutbox::Send(HMIDIOUT output, const SysExBuffer& piece) {
  Slot& slot = slots[next];
  if (slot.prepared) {
    if (!WaitDone(slot.header, kSlotWaitMs)) return MIDIERR_STILLPLAYING;
    midiOutUnprepareHeader(output, &slot.header, sizeof(MIDIHDR));
    slot.prepared = false;
  }
  slot.piece = piece;
  std::memset(&slot.header, 0, sizeof(MIDIHDR));
  slot.header.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(slot.piece.Data()));
  slot.header.dwBufferLength = slot.piece.Length();
  MMRESULT result = midiOutPrepareHeader(output, &slot.header, sizeof(MIDIHDR));
  if (result != MMSYSERR_NOERROR) return result;
  slot.prepared = true;
  next = (next + 1) % kSlots;
  result = midiOutLongMsg(output, &slot.header, sizeof(MIDIHDR));
  if (result != MMSYSERR_NOERROR) {
    midiOutUnprepareHeader(output, &slot.header, sizeof(MIDIHDR));
    slot.prepared = false;
  }
  return result;
}

void LongMessageOutbox::Drain(HMIDIOUT output) {
  const DWORD start = GetTickCount();
  bool stopped = false;
  for (Slot& slot : slots) {
    if (!slot.prepared) continue;
    const DWORD spent = GetTickCount() - start;
    const DWORD left = spent < kDrainWaitMs ? kDrainWaitMs - spent : 0;
    if (!stopped && !WaitDone(slot.header, left)) {
      midiOutReset(output);  // returns every piece still pending
      stopped = true;
    }
    midiOutUnprepareHeader(output, &slot.header, sizeof(MIDIHDR));
    slot.prepared = false;
  }
  next = 0;
}
