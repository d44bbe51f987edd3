// Port blocks that the system would not let go of.
//
// A device that is unplugged while a port is open may never finish a close:
// the system then still holds the block's address (as instance data, or in
// a queued header) and may write into it. Such a block is never freed or
// reused while the system holds it. KeepUntilExit keeps one reachable until
// the process ends, which also tells a leak checker it was kept on purpose.
// KeepUntilReleased keeps one until the system gives it back: every later
// close of a port of that kind first asks release whether the system let go
// of each block kept, and release frees those it did.
#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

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

// Only the user-interface thread, which opens and closes ports, keeps and
// releases. The list is never destroyed: what it holds at exit stays
// reachable.
template <typename Block>
std::vector<Block*>& BlocksKept() {
  static auto* blocks = new std::vector<Block*>;
  return *blocks;
}

template <typename Block>
void KeepUntilReleased(Block* block) {
  BlocksKept<Block>().push_back(block);
}

template <typename Block, typename Release>
void ReleaseBlocksLetGo(Release release) {
  std::vector<Block*>& blocks = BlocksKept<Block>();
  blocks.erase(std::remove_if(blocks.begin(), blocks.end(), release), blocks.end());
}
