// A thread of the program's own that sleeps when it has nothing to do, and
// the others that wake it.
//
// Setting an event costs a system call, so a waker sets it only for a thread
// that sleeps, or is about to. The sleeper sets its flag sequentially
// consistently before it looks for work a last time, and a waker exchanges
// the flag the same way after it has published its work: either the sleeper
// sees the work, or the waker sees the flag and sets the event.
#pragma once

#include <windows.h>

#include <atomic>

class Sleeper {
 public:
  Sleeper() : wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~Sleeper() { CloseHandle(wake); }
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;

  // Sleeps unless hasWork(), asked once more after the flag is set, says
  // there is work; returns when woken or at once.
  template <class HasWork>
  void Sleep(HasWork hasWork) {
    sleeping.store(true, std::memory_order_seq_cst);
    if (hasWork()) {
      sleeping.store(false, std::memory_order_relaxed);
      return;
    }
    WaitForSingleObject(wake, INFINITE);
  }
  // The same for at most milliseconds (INFINITE: as Sleep).
  template <class HasWork>
  void SleepUpTo(DWORD milliseconds, HasWork hasWork) {
    sleeping.store(true, std::memory_order_seq_cst);
    if (milliseconds == 0 || hasWork()) {
      sleeping.store(false, std::memory_order_relaxed);
      return;
    }
    WaitForSingleObject(wake, milliseconds);
    sleeping.store(false, std::memory_order_relaxed);
  }
  // After publishing work.
  void Wake() {
    if (sleeping.exchange(false, std::memory_order_seq_cst)) SetEvent(wake);
  }
  // Sets the event whether the thread sleeps or not: for a thread that also
  // waits on it elsewhere (with other events).
  void WakeAlways() { SetEvent(wake); }
  HANDLE Event() const { return wake; }

 private:
  HANDLE wake;
  std::atomic<bool> sleeping{false};
};
