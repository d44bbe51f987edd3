#include "surface/leds.h"

#include "app/surface_bridge.h"
#include "midi/messages.h"

namespace {

struct LedWordRow {
  LedState value;
  const char* word;
};
constexpr LedWordRow kLedWords[] = {{0, " off"}, {1, " flashing"}, {127, " lit"}};

// The LEDs whose changes are spoken as soon as the DAW sends them: the four
// rows of channel-strip buttons and a few others. fixedName, where set,
// replaces the button's name.
struct AnnouncedLeds {
  std::uint8_t first;
  std::uint8_t last;
  const char* fixedName;
};
constexpr AnnouncedLeds kAnnouncedLeds[] = {
    {0, 31, nullptr},   // record arm, solo, mute, select of channels 1 to 8
    {50, 51, nullptr},  // flip, edit
    {74, 74, nullptr},  // Read/Off
    {78, 78, nullptr},  // Touch
    {84, 89, nullptr},  // Less Than From ... Loop
    {101, 101, nullptr},  // scrub
    {115, 115, "rude solo "},
};

const AnnouncedLeds* FindAnnounced(std::uint8_t note) {
  for (const AnnouncedLeds& row : kAnnouncedLeds) {
    if (note >= row.first && note <= row.last) return &row;
  }
  return nullptr;
}

}  // namespace

const char* LedWord(std::uint8_t value) {
  for (const LedWordRow& row : kLedWords) {
    if (row.value == value) return row.word;
  }
  return " unknown ";
}

void SurfaceBridge::DecodeDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (status == kControlChange) {
    UpdateSegmentDigit(data1, data2);
    return;
  }
  // A note number outside 0..127 is no MIDI note; it has no LED.
  if (status != kNoteOn || data1 >= kLedCount) return;
  ledStates.Store(data1, data2);
  const AnnouncedLeds* announced = FindAnnounced(data1);
  if (announced == nullptr) return;
  // Spoken anew for every message, repeats included: the DAW decides.
  speech.Say(announced->fixedName != nullptr ? announced->fixedName : ControlName(data1));
  speech.Say(LedWord(data2));
}
