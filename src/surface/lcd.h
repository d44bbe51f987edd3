// The surface's two-row LCD as the DAW writes it (the wire layout and the
// geometry are in surface/mcu_protocol.h). Each unit's mirror takes every
// device byte: the unit is known by the port the write came in on.
#pragma once

#include <cstdint>

// The write offset of a whole system-exclusive message (length bytes, F0 to
// F7) if it is an LCD write, else -1.
int LcdWriteOffset(const std::uint8_t* message, std::uint32_t length);

// Whether such a write stores any position of a strip's column (1 to 8), in
// either row.
bool LcdWriteTouchesColumn(const std::uint8_t* message, std::uint32_t length, int column);
