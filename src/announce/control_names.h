// The spoken names of the surface's controls, by the note each one sends.
#pragma once

#include <cstdint>
#include <string>

// The name a note has when the user gave it no label of their own.
std::string BuiltInControlName(std::uint8_t note);
