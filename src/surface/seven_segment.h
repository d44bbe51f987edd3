// The two 7-segment displays: the 10-character timecode and the 2-character
// assignment display. The DAW sets each character with a control change on
// channel 1: controllers 40..49 (hex) set timecode positions 1..10,
// controllers 4B and 4A set assignment positions 1 and 2.
#pragma once

#include <cstdint>
#include <string>

// The spoken form of one 7-segment character code.
std::string SegmentCharText(std::uint8_t code);
