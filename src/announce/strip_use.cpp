#include "announce/strip_use.h"

void StripUse::Used(int strip, DWORD now) {
  const auto index = static_cast<std::size_t>(strip - 1);
  lastUse[index].store(now, std::memory_order_relaxed);
  everUsed[index].store(true, std::memory_order_release);
}

void StripUse::Note(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, DWORD now) {
  if (status >= kFader1 && status <= kFader8) {
    Used(StripOf(status, kFader1), now);
  } else if (status == kControlChange && data1 >= kVPot1 && data1 <= kVPot8) {
    Used(StripOf(data1, kVPot1), now);
  } else if (status == kNoteOn && data1 >= kVPotPush1 && data1 <= kVPotPush8) {
    Used(StripOf(data1, kVPotPush1), now);
  } else if (status == kNoteOn && data1 >= kFaderTouch1 && data1 <= kFaderTouch8) {
    const int strip = StripOf(data1, kFaderTouch1);
    // In use while held, and for the window after it is let go.
    if (data2 == kPressed || data2 == kReleased) {
      Used(strip, now);
      faderHeld[static_cast<std::size_t>(strip - 1)].store(data2 == kPressed, std::memory_order_relaxed);
    }
  }
}

bool StripUse::InUse(int strip, DWORD now) const {
  if (strip < 1 || strip > kStrips) return false;
  const auto index = static_cast<std::size_t>(strip - 1);
  if (faderHeld[index].load(std::memory_order_relaxed)) return true;
  if (!everUsed[index].load(std::memory_order_acquire)) return false;
  // Unsigned, so the tick count wrapping round does no harm.
  return now - lastUse[index].load(std::memory_order_relaxed) <= kAnswerWindowMs;
}
