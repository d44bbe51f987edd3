// When closing gives up on a device that will not let go.
//
// An output lets the messages it holds finish before it closes, and an input
// retries its close while the system still holds a buffer; both stop
// waiting at a deadline. Ports closed together share one deadline, so that
// closing all four takes as long as the slowest, not the sum: two DIN
// outputs holding data drain side by side.
#pragma once

#include <windows.h>

class CloseDeadline {
 public:
  // The bound of one close, for the ports closed together.
  static constexpr DWORD kLimitMs = 2000;

  static CloseDeadline FromNow(DWORD milliseconds = kLimitMs) { return CloseDeadline(GetTickCount() + milliseconds); }
  // For a device known to be gone: nothing is waited for.
  static CloseDeadline Passed() { return CloseDeadline(GetTickCount()); }
  // The deadline whose Tick() this was.
  static CloseDeadline At(DWORD tick) { return CloseDeadline(tick); }

  DWORD Tick() const { return tick; }
  // Milliseconds left, 0 once it has passed (GetTickCount wraps).
  DWORD Left() const {
    const LONG left = static_cast<LONG>(tick - GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
  }

 private:
  explicit CloseDeadline(DWORD at) : tick(at) {}
  DWORD tick;
};
