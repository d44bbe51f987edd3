#include "announce/announcer.h"

#include <windows.h>

#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/surface_mirrors.h"

std::string Announcer::ColumnText(int column) const {
  if (!SurfaceMirrors::ValidColumn(column)) {
    speech.ShowBox("Invalid column number", "Error!", MB_OK | MB_ICONWARNING);
    return "Invalid column number";
  }
  return mirrors.ColumnText(column);
}

const std::string& Announcer::AssignmentText() const {
  return names.FindAssignLabel(mirrors.AssignmentKey());
}
