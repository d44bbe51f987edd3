// What a surface that was away gets written before anything else when it is
// back: the mirrored state of its unit, so that it shows again what the DAW
// last showed without waiting for the DAW to refresh it.
#pragma once

#include <cstdint>
#include <vector>

#include "surface/unit_kinds.h"

class SurfaceMirrors;

// Appends complete MIDI messages, back to back, of only what was shown on
// the unit (a unit the DAW never wrote to gets nothing), in this order:
// - once the DAW wrote to the LCD, one write per row: F0 00 00 66 dd 12
//   offset, the row's 56 characters, F7, with dd the device byte of the
//   DAW's last LCD write to the unit; positions it never wrote are blanks;
// - 90 note value for every LED that is not off;
// - B0 30+i value for each ring the DAW set;
// - E0+i low high for each fader the DAW or the user moved, the strips'
//   and, on a unit that has it, the master fader;
// - B0 40..49 value for each timecode character, and B0 4A..4B for each
//   assignment character, the DAW has set, as it set it, on a unit that
//   has that display.
// Every byte after a status byte is kept below 80 (hex), so that nothing
// the DAW stored can end a message early or start a stray one.
void AppendMirrorRestore(const SurfaceMirrors& mirrors, const UnitKind& kind, std::vector<std::uint8_t>& out);
