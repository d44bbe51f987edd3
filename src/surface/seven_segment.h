// The two 7-segment displays: the 10-character timecode and the 2-character
// assignment display. The DAW sets each character with a control change on
// channel 1 (the controllers are in surface/mcu_protocol.h).
#pragma once

#include <cstdint>
#include <string>

// The spoken form of one 7-segment character code.
std::string SegmentCharText(std::uint8_t code);
