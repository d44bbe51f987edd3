// What a control on the surface says, as data: each mode has a table with a
// row per range of notes, and one small routine picks the row and carries
// out its reaction to a press, a release or any other velocity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "surface/mcu_protocol.h"

enum class Reaction : std::uint8_t {
  Nothing,
  Name,                      // the control's name
  NameInterrupting,
  Column,                    // the LCD text of the row's channel
  ColumnInterrupting,
  Timecode,
  TimecodeInterrupting,
  LedWordOfNote,             // the state of the control's own LED
  Script,                    // a JAWS reading script
  ModeWordsThenTimecode,     // "S M P T E " / "Beats " as lit, then the timecode
  NameThenModeWords,         // the name, then "S M P T E " / "Beats " as lit
  AssignmentThenLitButtons,
  NameThenArmed,
  NameThenSoloed,
  NameThenMuted,
  NameThenSelected,
};

struct NoteReactions {
  std::uint8_t first;        // for Column: channel 1's note of a strip row
  std::uint8_t last;
  bool sentToDaw;            // ID mode only: the message still reaches the DAW
  Reaction onPress;
  Reaction onRelease;
  Reaction onOther;
  const char* script;        // for Script
};

// The last row of every table: every note no row before it holds.
constexpr std::uint8_t kAnyNoteFirst = 0;
constexpr std::uint8_t kAnyNoteLast = 255;

// The row for a note: the first whose range holds it.
template <std::size_t N>
const NoteReactions& FindReactions(const NoteReactions (&table)[N], std::uint8_t note) {
  for (const NoteReactions& row : table) {
    if (note >= row.first && note <= row.last) return row;
  }
  return table[N - 1];
}

inline Reaction ReactionFor(const NoteReactions& row, std::uint8_t velocity) {
  if (velocity == kPressed) return row.onPress;
  if (velocity == kReleased) return row.onRelease;
  return row.onOther;
}

inline bool IsVPot(std::uint8_t controller) { return controller >= kVPot1 && controller <= kVPot8; }
