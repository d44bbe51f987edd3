// Custom spoken labels: one per button note, and a list for the codes of the
// assignment display. Filled from ".\TVX.xml" before any port opens and only
// read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

constexpr std::size_t kButtonLabelCount = 127;

// " " (one blank) is the label of a button that has none.
constexpr const char* kNoLabel = " ";

struct AssignLabelNode {
  std::int32_t code = 0;
  std::string label;
  std::unique_ptr<AssignLabelNode> next;

  // Unlinks iteratively, so a long list cannot exhaust the stack.
  ~AssignLabelNode() {
    std::unique_ptr<AssignLabelNode> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
  }
};
