// Summaries of the channel strips' buttons and of every lit button, built
// from the LEDs the DAW has set.
#include <string>

#include "announce/announcer.h"
#include "announce/bank_summary.h"
#include "speech/speech_output.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"

namespace {

// The lit-buttons summary lists every LED from flip to rude solo.
constexpr std::uint8_t kFirstListedButton = kFlip;
constexpr std::uint8_t kLastListedButton = kRudeSoloLed;

struct StateWord {
  std::uint8_t bit;
  const char* word;
};
constexpr StateWord kStateWords[] = {{kStripArmed, " armed"}, {kStripSoloed, " soloed"}, {kStripMuted, " muted"}};

// Blanks, and the byte of positions the DAW never wrote.
bool IsBlank(char c) { return c == ' ' || c == '\x1A'; }

}  // namespace

std::string Trimmed(const std::string& text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsBlank(text[first])) ++first;
  while (end > first && IsBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

void BankSummary::Add(const std::string& name, std::uint8_t states) {
  const std::string trimmed = Trimmed(name);
  if (trimmed.empty()) return;
  if (!text.empty()) text += ", ";
  text += trimmed;
  for (const StateWord& state : kStateWords) {
    if (states & state.bit) text += state.word;
  }
}

void Announcer::SayStripSummary(std::size_t unit, std::uint8_t pressed, std::uint8_t first,
                                const char* prefix) const {
  UnitOrder order{};
  UnitsInStripOrder(order);
  std::string text;
  for (std::size_t i = 0; i < unitCount; ++i) {
    const std::size_t each = order[i];
    for (int channel = 1; channel <= kStrips; ++channel) {
      const LedState state = Mirrors(each).Led(static_cast<std::uint8_t>(first + channel - 1));
      if (!LedOn(state)) continue;
      if (text.empty()) text = prefix;
      text += std::to_string(StripsBefore(each) + channel);
      text += ' ';
      text += LedWord(state);
      text += ". ";
    }
  }
  // Spoken even when empty.
  speech.Say(Utterance(ControlName(unit, pressed)).Then(text));
}

// The buttons from flip on are the main unit's.
void Announcer::SayLitButtons() const {
  for (int note = kFirstListedButton; note <= kLastListedButton; ++note) {
    const LedState state = MainMirrors().Led(static_cast<std::uint8_t>(note));
    if (!LedOn(state)) continue;
    speech.Say(Utterance(ControlName(0, static_cast<std::uint8_t>(note))).Then(LedWord(state)));
  }
}
