// Which strips' controls the user is using, as the surface tells it, so that
// the DAW's display writes that answer them can be spoken: the new pan after
// a V-Pot turn, the gain while a fader moves.
//
// The surface's input callback notes each use; the DAW's input callback asks.
// Each strip's state is a few atomic words: a reader may see a use a moment
// late, which only moves the edge of the window it opens.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "surface/mcu_protocol.h"

class StripUse {
 public:
  // How long after a use a display write of the strip counts as its answer.
  static constexpr DWORD kAnswerWindowMs = 300;

  // A V-Pot turn or push, or a fader touch, release or move; anything else
  // is no use of a strip. now is GetTickCount's.
  void Note(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, DWORD now);
  // Strip 1 to 8: its fader is held, or it was used within the window.
  bool InUse(int strip, DWORD now) const;

 private:
  void Used(int strip, DWORD now);

  std::array<std::atomic<DWORD>, kStrips> lastUse{};
  std::array<std::atomic<bool>, kStrips> everUsed{};
  std::array<std::atomic<bool>, kStrips> faderHeld{};
};
