#include "surface/leds.h"

#include "surface/surface_mirrors.h"
#include "surface/mcu_protocol.h"
#include "surface/rings_faders.h"

namespace {

struct LedWordRow {
  LedState value;
  const char* word;
};
constexpr LedWordRow kLedWords[] = {
    {kLedOff, " off"}, {kLedFlashing, " flashing"}, {kLedLit, " lit"}};

}  // namespace

const char* LedWord(std::uint8_t value) {
  for (const LedWordRow& row : kLedWords) {
    if (row.value == value) return row.word;
  }
  return " unknown ";
}

bool LedOn(std::uint8_t value) { return value == kLedLit || value == kLedFlashing; }

DawChange SurfaceMirrors::MirrorDawMessage(std::uint8_t status, std::uint8_t data1,
                                          std::uint8_t data2) {
  if (FaderOf(status) != 0) {
    MirrorSurfaceMessage(status, data1, data2);
    return DawChange::Fader;
  }
  if (status == kControlChange && data1 >= kRing1 && data1 <= kRing8) {
    rings.Store(data1 - kRing1, data2);
    ringsWritten.Store(data1 - kRing1, 1);
    return DawChange::Ring;
  }
  if (status == kControlChange) return UpdateSegmentDigit(data1, data2);
  // A note number outside 0..127 is no MIDI note; it has no LED.
  if (status != kNoteOn || data1 >= kLedCount) return DawChange::Nothing;
  const bool repeated = ledStates.Load(data1) == data2;
  ledStates.Store(data1, data2);
  return repeated ? DawChange::LedRepeated : DawChange::Led;
}
