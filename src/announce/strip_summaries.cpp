// Summaries of the channel strips' buttons and of every lit button, built
// from the LEDs the DAW has set.
#include <string>

#include "app/surface_bridge.h"
#include "surface/leds.h"

namespace {

constexpr std::uint8_t kFirstArmNote = 0;
constexpr std::uint8_t kFirstSoloNote = 8;
constexpr std::uint8_t kFirstMuteNote = 16;
constexpr std::uint8_t kFirstSelectNote = 24;
constexpr int kStrips = 8;
constexpr std::uint8_t kFirstListedButton = 50;
constexpr std::uint8_t kLastListedButton = 115;

// Lit or flashing; any other value counts as off.
bool IsOn(LedState state) { return state == 127 || state == 1; }

}  // namespace

void SurfaceBridge::SayStripSummary(std::uint8_t first, const char* prefix) const {
  std::string text;
  for (int channel = 1; channel <= kStrips; ++channel) {
    const LedState state = ledStates.Load(first + channel - 1);
    if (!IsOn(state)) continue;
    if (text.empty()) text = prefix;
    text += std::to_string(channel);
    text += ' ';
    text += LedWord(state);
    text += ". ";
  }
  // Spoken even when empty.
  speech.Say(text);
}

void SurfaceBridge::SayArmedChannels() const { SayStripSummary(kFirstArmNote, "armed "); }
void SurfaceBridge::SaySoloedChannels() const { SayStripSummary(kFirstSoloNote, "soloed "); }
void SurfaceBridge::SayMutedChannels() const { SayStripSummary(kFirstMuteNote, "muted "); }
void SurfaceBridge::SaySelectedChannels() const { SayStripSummary(kFirstSelectNote, "selected "); }

void SurfaceBridge::SayLitButtons() const {
  for (int note = kFirstListedButton; note <= kLastListedButton; ++note) {
    const LedState state = ledStates.Load(static_cast<std::size_t>(note));
    if (!IsOn(state)) continue;
    speech.Say(ControlName(static_cast<std::uint8_t>(note)));
    speech.Say(LedWord(state));
  }
}
