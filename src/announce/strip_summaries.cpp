// Summaries of the channel strips' buttons and of every lit button, built
// from the LEDs the DAW has set.
#include <string>

#include "app/surface_bridge.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"

namespace {

// The lit-buttons summary lists every LED from flip to rude solo.
constexpr std::uint8_t kFirstListedButton = kFlip;
constexpr std::uint8_t kLastListedButton = kRudeSoloLed;

// Lit or flashing; any other value counts as off.
bool IsOn(LedState state) { return state == kLedLit || state == kLedFlashing; }

}  // namespace

void SurfaceBridge::SayStripSummary(std::uint8_t pressed, std::uint8_t first, const char* prefix) const {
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

void SurfaceBridge::SayArmedChannels(std::uint8_t pressed) const { SayStripSummary(pressed, kRecordArm1, "armed "); }
void SurfaceBridge::SaySoloedChannels(std::uint8_t pressed) const { SayStripSummary(pressed, kSolo1, "soloed "); }
void SurfaceBridge::SayMutedChannels(std::uint8_t pressed) const { SayStripSummary(pressed, kMute1, "muted "); }
void SurfaceBridge::SaySelectedChannels(std::uint8_t pressed) const {
  SayStripSummary(pressed, kSelect1, "selected ");
}

void SurfaceBridge::SayLitButtons() const {
  for (int note = kFirstListedButton; note <= kLastListedButton; ++note) {
    const LedState state = mirrors.Led(static_cast<std::uint8_t>(note));
    if (!IsOn(state)) continue;
    speech.Say(Utterance(ControlName(static_cast<std::uint8_t>(note))).Then(LedWord(state)));
  }
}
