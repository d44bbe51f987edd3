#include "surface/rings_faders.h"

#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"

namespace {

// How each ring mode's positions are said: around the centre position, or
// as a count out of the mode's last position.
enum class RingScale : std::uint8_t { AroundCentre, CountOf };
struct RingModeWords {
  std::uint8_t mode;
  RingScale scale;
  std::uint8_t last;    // the mode's last position
  const char* ofWords;  // CountOf: after the count
};
constexpr std::uint8_t kRingCentre = 6;
constexpr RingModeWords kRingModeWords[] = {
    {kRingDotMode, RingScale::AroundCentre, kRingLastPosition, nullptr},
    {kRingBoostCutMode, RingScale::AroundCentre, kRingLastPosition, nullptr},
    {kRingWrapMode, RingScale::CountOf, kRingLastPosition, " of 11"},
    {kRingSpreadMode, RingScale::CountOf, kRingCentre, " of 6"},
};
constexpr const char* kCentreWord = "centre";
constexpr const char* kLeftWord = "left ";
constexpr const char* kRightWord = "right ";
constexpr const char* kPercentWord = " percent";

std::string AroundCentre(std::uint8_t position) {
  if (position == kRingCentre) return kCentreWord;
  if (position < kRingCentre) return kLeftWord + std::to_string(kRingCentre - position);
  return kRightWord + std::to_string(position - kRingCentre);
}

// Each fader keeps its two 7-bit halves in one word of its own, so a
// reader never sees the high half of one position with the low of another.
constexpr std::size_t kFaderSlot = 4;

}  // namespace

std::string RingWords(std::uint8_t value) {
  const std::uint8_t position = value & kRingPositionBits;
  const std::uint8_t mode = (value >> kRingModeShift) & kRingModeBits;
  for (const RingModeWords& row : kRingModeWords) {
    if (row.mode != mode) continue;
    if (position == 0 || position > row.last) return std::string();
    if (row.scale == RingScale::AroundCentre) return AroundCentre(position);
    return std::to_string(position) + row.ofWords;
  }
  return std::string();
}

std::string FaderWords(std::uint16_t position) {
  const unsigned clamped = position > kFaderTop ? kFaderTop : position;
  const unsigned percent = (clamped * 100u + kFaderTop / 2) / kFaderTop;
  return std::to_string(percent) + kPercentWord;
}

int FaderOf(std::uint8_t status) {
  if (status < kFader1 || status > kMasterFader) return 0;
  return status - kFader1 + 1;
}

void SurfaceMirrors::StoreFader(int fader, std::uint8_t low, std::uint8_t high) {
  // The third byte records that the fader was ever set.
  const std::uint8_t slot[kFaderSlot] = {static_cast<std::uint8_t>(low & 0x7F), static_cast<std::uint8_t>(high & 0x7F),
                                         1, 0};
  faderPositions.StoreRange(static_cast<std::size_t>(fader - 1) * kFaderSlot, slot, kFaderSlot);
}

std::uint16_t SurfaceMirrors::FaderPosition(int fader) const {
  const std::size_t base = static_cast<std::size_t>(fader - 1) * kFaderSlot;
  return static_cast<std::uint16_t>(faderPositions.Load(base) | (faderPositions.Load(base + 1) << 7));
}

bool SurfaceMirrors::FaderWritten(int fader) const {
  return faderPositions.Load(static_cast<std::size_t>(fader - 1) * kFaderSlot + 2) != 0;
}

bool SurfaceMirrors::MirrorSurfaceMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const int fader = FaderOf(status);
  if (fader == 0) return false;
  StoreFader(fader, data1, data2);
  return true;
}
