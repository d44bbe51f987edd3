#include "announce/announcer.h"

#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/surface_mirrors.h"

std::string Announcer::ColumnText(int column) const { return mirrors.ColumnText(column); }

const std::string& Announcer::AssignmentText() const {
  return names.FindAssignLabel(mirrors.AssignmentKey());
}
