// What a control on the surface says, as data: each mode has a table with a
// row per range of notes, and one small routine picks the row and carries
// out its reaction to a press (velocity 127), a release (0) or any other
// velocity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/messages.h"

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
  std::uint8_t first;
  std::uint8_t last;
  bool sentToDaw;            // ID mode only: the message still reaches the DAW
  Reaction onPress;
  Reaction onRelease;
  Reaction onOther;
  std::uint8_t columnBase;   // for Column: channel = note - columnBase
  const char* script;        // for Script
};

// The row for a note: the first whose range holds it.
template <std::size_t N>
const NoteReactions& FindReactions(const NoteReactions (&table)[N], std::uint8_t note) {
  for (const NoteReactions& row : table) {
    if (note >= row.first && note <= row.last) return row;
  }
  return table[N - 1];
}

inline Reaction ReactionFor(const NoteReactions& row, std::uint8_t velocity) {
  if (velocity == 127) return row.onPress;
  if (velocity == 0) return row.onRelease;
  return row.onOther;
}

constexpr std::uint8_t kFirstVPot = 16;  // controllers 16..23: V-Pots of channels 1..8
constexpr std::uint8_t kLastVPot = 23;
constexpr std::uint8_t kJogWheel = 60;
