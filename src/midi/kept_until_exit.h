// Port blocks that the system would not let go of.
//
// A device that is unplugged while a port is open may never finish a close:
// the system then still holds the block's address (as instance data, or in
// a queued header) and may write into it. Such a block is never freed or
// reused; it is kept reachable here until the process ends, which also
// tells a leak checker it was kept on purpose.
#pragma once

#include <atomic>

template <typename Port>
void KeepUntilExit(Port* port) {
  struct Kept {
    Port* port;
    Kept* next;
  };
  static std::atomic<Kept*> kept{nullptr};
  auto* entry = new Kept{port, kept.load()};
  while (!kept.compare_exchange_weak(entry->next, entry)) {
  }
}
