// The spoken names of the surface's controls, by the note each one sends.
#pragma once

#include <cstdint>
#include <string>

// The name a note has when the user gave it no label of their own, on a
// unit with stripsBefore strips left of it: the strip buttons are named by
// their strip's number across the units ("solo 11"), everything else the
// same on every unit.
std::string BuiltInControlName(std::uint8_t note, int stripsBefore = 0);
