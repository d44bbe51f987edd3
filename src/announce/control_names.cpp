#include "announce/control_names.h"

#include "app/surface_bridge.h"

namespace {

constexpr int kNoNumber = 1000;

// One row per range of notes: the name, and where numbered, the number
// appended to it is note + numberShift.
struct NameRange {
  std::uint8_t first;
  std::uint8_t last;
  const char* name;
  int numberShift;
};
constexpr NameRange kBuiltInNames[] = {
    {0, 7, "Record Arm ", 1},
    {8, 15, "solo ", -7},
    {16, 23, " mute ", -15},
    {24, 31, " select ", -23},
    {32, 39, " ", kNoNumber},  // the V-Pot push switches
    {40, 40, "Assignable 1", kNoNumber},
    {41, 41, "Assignable 2", kNoNumber},
    {42, 42, "Pan", kNoNumber},
    {43, 43, "Plug Ins", kNoNumber},
    {44, 44, "E Q", kNoNumber},
    {45, 45, "dynamics", kNoNumber},
    {46, 46, "Bank Left", kNoNumber},
    {47, 47, "Bank Right", kNoNumber},
    {48, 48, "Channel Left", kNoNumber},
    {49, 49, "Channel Right", kNoNumber},
    {50, 50, "flip", kNoNumber},
    {51, 51, "edit", kNoNumber},
    {52, 52, "Name/Value", kNoNumber},
    {53, 53, "SMPTE/Beats", kNoNumber},
    {54, 69, "Function ", -53},
    {70, 70, "M3/Control", kNoNumber},
    {71, 71, "M2/Option", kNoNumber},
    {72, 72, "M4/Alt/Snapshot", kNoNumber},
    {73, 73, "M1/Shift", kNoNumber},
    {74, 74, "Read/Off", kNoNumber},
    {75, 75, "Write", kNoNumber},
    {76, 76, "Undo", kNoNumber},
    {77, 77, "Save", kNoNumber},
    {78, 78, "Touch", kNoNumber},
    {79, 79, "Redo", kNoNumber},
    {80, 80, "Fader Group", kNoNumber},
    {81, 81, "Clear Solo", kNoNumber},
    {82, 82, "Marker", kNoNumber},
    {83, 83, "Mixer", kNoNumber},
    {84, 84, "Less Than From", kNoNumber},
    {85, 85, "From Greater Than", kNoNumber},
    {86, 86, "End", kNoNumber},
    {87, 87, "P I", kNoNumber},
    {88, 88, "P O", kNoNumber},
    {89, 89, "Loop", kNoNumber},
    {90, 90, "Home", kNoNumber},
    {91, 91, "Rewind", kNoNumber},
    {92, 92, "F F", kNoNumber},
    {93, 93, "Stop", kNoNumber},
    {94, 94, "Play", kNoNumber},
    {95, 95, "record", kNoNumber},
    {96, 96, "Up Arrow", kNoNumber},
    {97, 97, "Down Arrow", kNoNumber},
    {98, 98, "Left Arrow", kNoNumber},
    {99, 99, "Right Arrow", kNoNumber},
    {100, 100, "zoom", kNoNumber},
    {101, 101, "scrub", kNoNumber},
    {102, 255, " unknown ", 0},
};

}  // namespace

std::string BuiltInControlName(std::uint8_t note) {
  for (const NameRange& range : kBuiltInNames) {
    if (note < range.first || note > range.last) continue;
    std::string name = range.name;
    if (range.numberShift != kNoNumber) name += std::to_string(note + range.numberShift);
    return name;
  }
  return " ";
}

std::string SurfaceBridge::ControlName(std::uint8_t note) const {
  // " " means no label of the user's own; an empty label is a label.
  if (note < kButtonLabelCount && buttonLabels[note] != kNoLabel) return buttonLabels[note];
  return BuiltInControlName(note);
}
