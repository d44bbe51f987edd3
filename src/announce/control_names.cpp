#include "announce/control_names.h"

#include "announce/announcer.h"
#include "names/custom_names.h"
#include "surface/mcu_protocol.h"

namespace {

// The strip rows and the function keys: the name, then (where numbered) the
// note's place in the row, from 1, or its strip's number across the units.
enum class Numbering : std::uint8_t { None, InRow, ByStrip };
struct NamedRow {
  std::uint8_t first;
  std::uint8_t last;
  const char* name;
  Numbering numbering;
};
constexpr NamedRow kNamedRows[] = {
    {kRecordArm1, kRecordArm8, "Record Arm ", Numbering::ByStrip},
    {kSolo1, kSolo8, "solo ", Numbering::ByStrip},
    {kMute1, kMute8, " mute ", Numbering::ByStrip},
    {kSelect1, kSelect8, " select ", Numbering::ByStrip},
    {kVPotPush1, kVPotPush8, " ", Numbering::None},
    {kFunction1, kFunction16, "Function ", Numbering::InRow},
};

struct NamedButton {
  std::uint8_t note;
  const char* name;
};
constexpr NamedButton kNamedButtons[] = {
    {kAssignable1, "Assignable 1"},
    {kAssignable2, "Assignable 2"},
    {kPan, "Pan"},
    {kPlugIns, "Plug Ins"},
    {kEq, "E Q"},
    {kDynamics, "dynamics"},
    {kBankLeft, "Bank Left"},
    {kBankRight, "Bank Right"},
    {kChannelLeft, "Channel Left"},
    {kChannelRight, "Channel Right"},
    {kFlip, "flip"},
    {kEdit, "edit"},
    {kNameValue, "Name/Value"},
    {kSmpteBeats, "SMPTE/Beats"},
    {kM3Control, "M3/Control"},
    {kM2Option, "M2/Option"},
    {kM4AltSnapshot, "M4/Alt/Snapshot"},
    {kM1Shift, "M1/Shift"},
    {kReadOff, "Read/Off"},
    {kWrite, "Write"},
    {kUndo, "Undo"},
    {kSave, "Save"},
    {kTouch, "Touch"},
    {kRedo, "Redo"},
    {kFaderGroup, "Fader Group"},
    {kClearSolo, "Clear Solo"},
    {kMarker, "Marker"},
    {kMixer, "Mixer"},
    {kLessThanFrom, "Less Than From"},
    {kFromGreaterThan, "From Greater Than"},
    {kEnd, "End"},
    {kPI, "P I"},
    {kPO, "P O"},
    {kLoop, "Loop"},
    {kHome, "Home"},
    {kRewind, "Rewind"},
    {kFastForward, "F F"},
    {kStop, "Stop"},
    {kPlay, "Play"},
    {kRecord, "record"},
    {kUpArrow, "Up Arrow"},
    {kDownArrow, "Down Arrow"},
    {kLeftArrow, "Left Arrow"},
    {kRightArrow, "Right Arrow"},
    {kZoom, "zoom"},
    {kScrub, "scrub"},
};

}  // namespace

std::string BuiltInControlName(std::uint8_t note, int stripsBefore) {
  for (const NamedRow& row : kNamedRows) {
    if (note < row.first || note > row.last) continue;
    std::string name = row.name;
    const int place = note - row.first + 1;
    if (row.numbering == Numbering::InRow) name += std::to_string(place);
    if (row.numbering == Numbering::ByStrip) name += std::to_string(stripsBefore + place);
    return name;
  }
  for (const NamedButton& button : kNamedButtons) {
    if (button.note == note) return button.name;
  }
  // The fader-touch sensors and the LEDs without a button are named this way
  // too.
  return " unknown " + std::to_string(note);
}

std::string Announcer::ControlName(std::size_t unit, std::uint8_t note) const {
  // " " means no label of the user's own; an empty label is a label. A label
  // belongs to the note, the same on every unit.
  if (const std::string* label = names.Current().ButtonLabel(note)) return *label;
  return BuiltInControlName(note, StripsBefore(unit));
}
