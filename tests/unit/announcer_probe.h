// The names and texts the announcer speaks from, read without speaking
// them: a user's label against the built-in name, and what the mirrors give
// before anything is said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "announce/announcer.h"

struct AnnouncerProbe {
  static std::string ControlName(const Announcer& announcer, std::uint8_t note, std::size_t unit = 0) {
    return announcer.ControlName(unit, note);
  }
  static std::string ColumnText(const Announcer& announcer, int column, std::size_t unit = 0) {
    return announcer.ColumnText(unit, column);
  }
  static const std::string& AssignmentText(const Announcer& announcer) { return announcer.AssignmentText(); }
  static const SurfaceMirrors& Mirrors(const Announcer& announcer, std::size_t unit = 0) {
    return announcer.Mirrors(unit);
  }
};
