// For the measuring tools: a fresh stand-in world with untraced output, two
// inputs ("DAW in", "Surface in") and two outputs ("DAW out", "Surface
// out"), and the program with all four ports open, as start-up opens them.
#pragma once

#include "app/surface_bridge.h"
#include "standin.h"

inline SurfaceBridge* OpenFourPorts(bool nvda) {
  standin::Reset();
  standin::SetTraceSink(nullptr);
  standin::Readers readers;
  readers.nvda = nvda;
  standin::SetReaders(readers);
  standin::AddMidiIn("DAW in");
  standin::AddMidiIn("Surface in");
  standin::AddMidiOut("DAW out");
  standin::AddMidiOut("Surface out");
  auto* bridge = new SurfaceBridge();
  bridge->Ports().OpenPort(PortId::DawOut, 0, true);
  bridge->Ports().OpenPort(PortId::DawIn, 0, true);
  bridge->Ports().OpenPort(PortId::SurfaceOut, 1, true);
  bridge->Ports().OpenPort(PortId::SurfaceIn, 1, true);
  return bridge;
}
