#include "midi/messages.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>

#include "midi/long_message_outbox.h"

MMRESULT MidiShortMessage::Send(HMIDIOUT output) const {
  CoInitialize(nullptr);
  return midiOutShortMsg(output, Packed());
}

bool SysExBuffer::AssignFrom(const std::uint8_t* area, std::uint32_t recorded) {
  if (recorded == 0) return false;
  length = std::min<std::uint32_t>(recorded, kSysExBufferSize);
  std::memcpy(bytes.data(), area, length);
  return true;
}

MMRESULT SysExBuffer::Send(HMIDIOUT output, LongMessageOutbox& outbox) const {
  return outbox.Send(output, *this);
}
