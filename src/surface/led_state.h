#pragma once

#include <cstdint>

// An LED value as the protocol carries it: 0 off, 1 flashing, 127 lit.
using LedState = std::uint8_t;

constexpr std::size_t kLedCount = 128;
