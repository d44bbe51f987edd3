// The names and texts the announcer speaks from, read without speaking
// them: a user's label against the built-in name, and what the mirrors give
// before anything is said.
#pragma once

#include <cstdint>
#include <string>

#include "announce/announcer.h"

struct AnnouncerProbe {
  static std::string ControlName(const Announcer& announcer, std::uint8_t note) {
    return announcer.ControlName(note);
  }
  static std::string ColumnText(const Announcer& announcer, int column) { return announcer.ColumnText(column); }
  static const std::string& AssignmentText(const Announcer& announcer) { return announcer.AssignmentText(); }
};
