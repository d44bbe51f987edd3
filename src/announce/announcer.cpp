#include "announce/announcer.h"

#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/mirror_restore.h"
#include "surface/surface_mirrors.h"
#include "surface/unit_kinds.h"

void Announcer::PlaceUnit(std::size_t unit, std::uint8_t stripsBefore) {
  if (unit < unitCount) units[unit].stripsBefore.store(stripsBefore, std::memory_order_relaxed);
}

void Announcer::ForgetUnit(std::size_t unit) {
  if (unit < unitCount) units[unit].mirrors.Clear();
}

void Announcer::UnitsInStripOrder(UnitOrder& order) const {
  // A handful of units: picked one by one, nothing allocated.
  for (std::size_t unit = 0; unit < unitCount; ++unit) order[unit] = unit;
  for (std::size_t i = 1; i < unitCount; ++i) {
    const std::size_t unit = order[i];
    std::size_t j = i;
    for (; j > 0 && StripsBefore(order[j - 1]) > StripsBefore(unit); --j) order[j] = order[j - 1];
    order[j] = unit;
  }
}

std::string Announcer::ColumnText(std::size_t unit, int column) const { return Mirrors(unit).ColumnText(column); }

const std::string& Announcer::AssignmentText() const {
  return names.Current().FindAssignLabel(MainMirrors().AssignmentKey());
}

void Announcer::AppendRestoreMessages(std::size_t unit, std::vector<std::uint8_t>& out) const {
  if (unit < unitCount) AppendMirrorRestore(Mirrors(unit), KindOfUnit(unit), out);
}
