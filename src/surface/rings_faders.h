// The V-Pots' LED rings and the nine faders as the DAW last set them (the
// faders also as the user last moved them), and the words that say them.
// The wire layout is in surface/mcu_protocol.h.
#pragma once

#include <cstdint>
#include <string>

// A ring value's words: "centre", "left 3", "right 5" in the dot and
// boost/cut modes, "4 of 11" in wrap mode, "2 of 6" in spread mode; empty
// for a dark ring and for a position the mode does not have.
std::string RingWords(std::uint8_t value);

// A 14-bit fader position as a whole percentage of its travel: "72 percent".
std::string FaderWords(std::uint16_t position);

// The fader (1 to 9, the master 9) a pitch-bend status byte moves, or 0.
int FaderOf(std::uint8_t status);
