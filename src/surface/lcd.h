// The surface's two-row LCD as the DAW writes it.
//
// Wire layout of an LCD write: F0 00 00 66 dd 12 oo text... F7, where dd is
// the device (14 or 15, one mirror for both) and oo the first position
// written. Positions 0 to 55 are the upper row and 56 to 111 the lower one;
// a write that passes 55 goes on at 56. Each row holds eight 7-character
// channel columns.
#pragma once

#include <cstdint>

constexpr std::size_t kLcdRowLength = 56;
constexpr std::size_t kLcdColumnWidth = 7;
constexpr int kLcdColumns = 8;

// The write offset of a whole system-exclusive message (length bytes, F0 to
// F7) if it is an LCD write, else -1.
int LcdWriteOffset(const std::uint8_t* message, std::uint32_t length);
