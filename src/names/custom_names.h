// Custom spoken labels: one per button note, and a list for the codes of the
// assignment display. A table is filled (from a names file, or by the
// button names dialog) before it is put in force, and never changes after.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/wide_text.h"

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

  // Every assignment label in the order it was added (the file's order):
  // visit(code, label).
  template <class Visit>
  void ForEachAssignLabel(Visit visit) const {
    for (const AssignLabelNode* node = assignLabels.get(); node != nullptr; node = node->next.get()) {
      visit(node->code, node->label);
    }
  }

  // What the loader and the dialog store: a note's label (a note past the
  // last has none; kNoLabel takes it away), and one more assignment label
  // after those stored before.
  void SetButtonLabel(std::size_t note, std::string label);
  void AddAssignLabel(std::int32_t code, std::string label);

  // A table of its own with the same labels, to be changed and put in force.
  std::unique_ptr<CustomNameTable> Copy() const;

 private:
  std::array<std::string, kButtonLabelCount> buttonLabels;
  std::unique_ptr<AssignLabelNode> assignLabels;
  std::unique_ptr<AssignLabelNode>* assignTail = &assignLabels;
};

// The table in force. The user-interface thread puts a new one in force
// whole; every other thread (the MIDI callbacks, speech, pacing) reads
// whichever is in force with one acquire load and uses that one table for
// everything it says, so no announcement mixes old and new labels. A table
// once in force is kept until exit: a reader may still hold it, and a user
// saves a few times a session, so nothing is ever reclaimed under a reader.
class CustomNames {
 public:
  // An empty table: every button " ", no assignment labels.
  CustomNames();
  CustomNames(const CustomNames&) = delete;
  CustomNames& operator=(const CustomNames&) = delete;

  // Any thread; lock-free and allocates nothing.
  const CustomNameTable& Current() const { return *current.load(std::memory_order_acquire); }
  // User-interface thread only. A null table changes nothing.
  void Replace(std::unique_ptr<CustomNameTable> table);

 private:
  std::vector<std::unique_ptr<CustomNameTable>> kept;
  std::atomic<const CustomNameTable*> current{nullptr};
};

// Reads the custom names file into table. The comments, CDATA sections and
// processing instructions it meets are spoken through speech, and a failure
// is shown in a box. False when reading failed (what was read before stays).
bool LoadCustomNames(const char* path, CustomNameTable& table, const SpeechOutput& speech);
// The same for a path in UTF-16 (a user's folder may hold any character).
bool LoadCustomNames(const WideText& path, CustomNameTable& table, const SpeechOutput& speech);
