// What a custom names table holds, listed for the tests that load one (the
// program itself only looks labels up).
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
    for (std::size_t note = 0; note < kButtonLabelCount; ++note) labels[static_cast<int>(note)] = table.buttonLabels[note];
    return labels;
  }

  // The assignment labels in the order they were added.
  static std::vector<std::pair<std::int32_t, std::string>> AssignLabels(const CustomNameTable& table) {
    std::vector<std::pair<std::int32_t, std::string>> list;
    for (const AssignLabelNode* node = table.assignLabels.get(); node != nullptr; node = node->next.get()) {
      list.emplace_back(node->code, node->label);
    }
    return list;
  }
};
