// What a custom names table holds, listed for the tests that load one, and
// labels changed under a running announcer the way the program changes
// them: a new table put in force.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "names/custom_names.h"

struct CustomNameTableContents {
  // Every note's label, " " where it has none.
  static std::map<int, std::string> ButtonLabels(const CustomNameTable& table) {
    std::map<int, std::string> labels;
    for (std::size_t note = 0; note < kButtonLabelCount; ++note) {
      const std::string* label = table.ButtonLabel(static_cast<std::uint8_t>(note));
      labels[static_cast<int>(note)] = label != nullptr ? *label : kNoLabel;
    }
    return labels;
  }

  // The assignment labels in the order they were added.
  static std::vector<std::pair<std::int32_t, std::string>> AssignLabels(const CustomNameTable& table) {
    std::vector<std::pair<std::int32_t, std::string>> list;
    table.ForEachAssignLabel([&](std::int32_t code, const std::string& label) { list.emplace_back(code, label); });
    return list;
  }
};

// A copy of the table in force with one label more, put in force.
inline void SetButtonLabel(CustomNames& names, std::size_t note, std::string label) {
  auto table = names.Current().Copy();
  table->SetButtonLabel(note, std::move(label));
  names.Replace(std::move(table));
}

inline void AddAssignLabel(CustomNames& names, std::int32_t code, std::string label) {
  auto table = names.Current().Copy();
  table->AddAssignLabel(code, std::move(label));
  names.Replace(std::move(table));
}
