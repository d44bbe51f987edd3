// The button LEDs as the DAW sets them with Note On on channel 1.
#pragma once

#include <cstdint>

// " off", " flashing", " lit", or " unknown " for any other value.
const char* LedWord(std::uint8_t value);
