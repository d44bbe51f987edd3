// Custom spoken labels: one per button note, and a list for the codes of the
// assignment display. Filled from ".\TVX.xml" before any port opens and only
// read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class SpeechOutput;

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

// The labels from the file; every button's " " and no assignment labels
// until it is read.
class CustomNameTable {
 public:
  CustomNameTable() { buttonLabels.fill(kNoLabel); }
  CustomNameTable(const CustomNameTable&) = delete;
  CustomNameTable& operator=(const CustomNameTable&) = delete;

  // The user's label for a note, or null when it has none (note 127 never
  // has one).
  const std::string* ButtonLabel(std::uint8_t note) const {
    if (note >= kButtonLabelCount || buttonLabels[note] == kNoLabel) return nullptr;
    return &buttonLabels[note];
  }
  // The label of an assignment-display key, or the empty text; of several
  // labels for one key the last in the file wins.
  const std::string& FindAssignLabel(int key) const;

  // What the loader stores: a note's label (a note past the last has none),
  // and one more assignment label after those stored before.
  void SetButtonLabel(std::size_t note, std::string label);
  void AddAssignLabel(std::int32_t code, std::string label);

 private:
  // Tests list the table's contents through a helper of their own.
  friend struct CustomNameTableContents;

  std::array<std::string, kButtonLabelCount> buttonLabels;
  std::unique_ptr<AssignLabelNode> assignLabels;
  std::unique_ptr<AssignLabelNode>* assignTail = &assignLabels;
};

// Reads the custom names file into table. The comments, CDATA sections and
// processing instructions it meets are spoken through speech, and a failure
// is shown in a box. False when reading failed (what was read before stays).
bool LoadCustomNames(const char* path, CustomNameTable& table, const SpeechOutput& speech);
