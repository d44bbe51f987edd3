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

// Lit or flashing; any other value counts as off.
bool IsOn(LedState state) { return state == kLedLit || state == kLedFlashing; }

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

std::string BankSummaryText(const std::array<std::string, kStrips>& names,
                            const std::array<std::uint8_t, kStrips>& states) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = Trimmed(names[i]);
    if (name.empty()) continue;
    if (!text.empty()) text += ", ";
    text += name;
    for (const StateWord& state : kStateWords) {
      if (states[i] & state.bit) text += state.word;
    }
  }
  return text;
}

void Announcer::SayStripSummary(std::uint8_t pressed, std::uint8_t first, const char* prefix) const {
  std::string text;
  for (int channel = 1; channel <= kStrips; ++channel) {
    const LedState state = mirrors.Led(static_cast<std::uint8_t>(first + channel - 1));
    if (!IsOn(state)) continue;
    if (text.empty()) text = prefix;
    text += std::to_string(channel);
    text += ' ';
    text += LedWord(state);
    text += ". ";
  }
  // Spoken even when empty.
  speech.Say(Utterance(ControlName(pressed)).Then(text));
}

void Announcer::SayArmedChannels(std::uint8_t pressed) const { SayStripSummary(pressed, kRecordArm1, "armed "); }
void Announcer::SaySoloedChannels(std::uint8_t pressed) const { SayStripSummary(pressed, kSolo1, "soloed "); }
void Announcer::SayMutedChannels(std::uint8_t pressed) const { SayStripSummary(pressed, kMute1, "muted "); }
void Announcer::SaySelectedChannels(std::uint8_t pressed) const {
  SayStripSummary(pressed, kSelect1, "selected ");
}

void Announcer::SayLitButtons() const {
  for (int note = kFirstListedButton; note <= kLastListedButton; ++note) {
    const LedState state = mirrors.Led(static_cast<std::uint8_t>(note));
    if (!IsOn(state)) continue;
    speech.Say(Utterance(ControlName(static_cast<std::uint8_t>(note))).Then(LedWord(state)));
  }
}
