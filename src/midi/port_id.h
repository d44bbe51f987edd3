// The program's four ports and their names: what the user hears of a port
// (its output full, its device gone or back) and what its stored choice is
// called.
#pragma once

#include <cstddef>
#include <cstdint>

// In the order start-up opens them: each path's output before its input.
enum class PortId : std::uint8_t { DawOut, DawIn, SurfaceOut, SurfaceIn };
constexpr std::size_t kPortCount = 4;

constexpr const char* kDawMidiIn = "DAW MIDI In";
constexpr const char* kDawMidiOut = "DAW MIDI Out";
constexpr const char* kMackieMidiIn = "Mackie MIDI In";
constexpr const char* kMackieMidiOut = "Mackie MIDI Out";
