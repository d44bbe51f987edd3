// What the tests read of an output port beside its messages on the wire:
// how many messages it dropped, whether its sender has caught up, and the
// device's handle, to watch the wire itself.
#pragma once

#include <cstdint>

#include "midi/output_port.h"

struct OutputPortProbe {
  static std::uint32_t DroppedMessages(const OutputPort& port) { return port.DroppedMessages(); }
  static bool Idle(const OutputPort& port) { return port.Idle(); }
  static HMIDIOUT Handle(const OutputPort& port) { return port.Handle(); }
};
