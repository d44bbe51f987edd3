#include "midi/messages.h"

MMRESULT MidiShortMessage::Send(HMIDIOUT output) const {
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  return midiOutShortMsg(output, Packed());
}
