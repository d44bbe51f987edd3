// What a surface that was away gets written before anything else when it is
// back: the mirrored state of its unit, so that it shows again what the DAW
// last showed without waiting for the DAW to refresh it.
#pragma once

#include <cstdint>
#include <vector>

class SurfaceMirrors;

// Appends complete MIDI messages, back to back, of only what was shown on
// the unit (a unit the DAW never wrote to gets nothing), in this order:
// - once the DAW wrote to the LCD, one write per row: F0 00 00 66 dd 12
//   offset, the row's 56 characters, F7, with dd the device byte of the
//   DAW's last LCD write to the unit; positions it never wrote are blanks;
// - 90 note value for every LED that is not off;
// - B0 30+i value for each ring the DAW set;
// - E0+i low high for each fader the DAW or the user moved, nine on the
//   main unit, eight on an extender (which has no master fader);
// - on the main unit, B0 40..4B value for each 7-segment character the DAW
//   has set, as it set it.
// Every byte after a status byte is kept below 80 (hex), so that nothing
// the DAW stored can end a message early or start a stray one.
void AppendMirrorRestore(const SurfaceMirrors& mirrors, bool mainUnit, std::vector<std::uint8_t>& out);
