// The one utterance that sums up a bank change: which tracks came onto the
// strips, and which of them are armed, soloed or muted.
#pragma once

#include <cstdint>
#include <string>

// What a strip's record-arm, solo and mute LEDs show, as bits.
constexpr std::uint8_t kStripArmed = 1;
constexpr std::uint8_t kStripSoloed = 2;
constexpr std::uint8_t kStripMuted = 4;

// The strips' names (their upper rows, as spoken) with their states after
// each, "Bass, Reverb muted, Vox soloed muted"; blank strips are left out.
// Strips are added left to right, as many as the units have.
class BankSummary {
 public:
  void Add(const std::string& name, std::uint8_t states);
  const std::string& Text() const { return text; }

 private:
  std::string text;
};

// A text without the blanks around it.
std::string Trimmed(const std::string& text);
