// For the measuring tools: a fresh stand-in world with untraced output, two
// inputs ("DAW in", "Surface in") and two outputs ("DAW out", "Surface
// out") for the main unit and, for each extender opened, its own four
// ("XT1 DAW in", "XT1 Surface in" ...), and the program with every port of
// those units open, as start-up opens them.
#pragma once

#include <string>

#include "app/surface_bridge.h"
#include "standin.h"

// The name of a unit's device of the kind, "DAW in" or "XT2 Surface out".
inline std::string UnitDeviceName(std::size_t unit, const char* kind) {
  return unit == 0 ? std::string(kind) : "XT" + std::to_string(unit) + " " + kind;
}

inline SurfaceBridge* OpenUnits(bool nvda, std::size_t units) {
  standin::Reset();
  standin::SetTraceSink(nullptr);
  standin::Readers readers;
  readers.nvda = nvda;
  standin::SetReaders(readers);
  for (std::size_t unit = 0; unit < units; ++unit) {
    standin::AddMidiIn(UnitDeviceName(unit, "DAW in"));
    standin::AddMidiIn(UnitDeviceName(unit, "Surface in"));
    standin::AddMidiOut(UnitDeviceName(unit, "DAW out"));
    standin::AddMidiOut(UnitDeviceName(unit, "Surface out"));
  }
  auto* bridge = new SurfaceBridge();
  for (std::size_t unit = 0; unit < units; ++unit) {
    const auto daw = static_cast<unsigned>(2 * unit);
    bridge->Ports().OpenPort(UnitPort(unit, PortId::DawOut), daw, true);
    bridge->Ports().OpenPort(UnitPort(unit, PortId::DawIn), daw, true);
    bridge->Ports().OpenPort(UnitPort(unit, PortId::SurfaceOut), daw + 1, true);
    bridge->Ports().OpenPort(UnitPort(unit, PortId::SurfaceIn), daw + 1, true);
  }
  return bridge;
}

inline SurfaceBridge* OpenFourPorts(bool nvda) { return OpenUnits(nvda, 1); }
