// The program's four ports and their names: what the user hears of a port
// (its output full, its device gone or back) and what its stored choice is
// called.
#pragma once

#include <cstddef>
#include <cstdint>

// In the order start-up opens them (app/device_watch.cpp): the DAW's two
// ports, then the surface's, so the DAW's input opens before the surface's
// output it forwards to.
enum class PortId : std::uint8_t { DawOut, DawIn, SurfaceOut, SurfaceIn };
constexpr std::size_t kPortCount = 4;

constexpr const char* kDawMidiIn = "DAW MIDI In";
constexpr const char* kDawMidiOut = "DAW MIDI Out";
constexpr const char* kMackieMidiIn = "Mackie MIDI In";
constexpr const char* kMackieMidiOut = "Mackie MIDI Out";
