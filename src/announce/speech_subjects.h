// What the announcers' utterances are about: a newer utterance about the same
// LED, the same strip's LCD column or the assignment display replaces one
// that still waits to be said (speech/speech_backlog.h). Each unit's LEDs
// and columns are subjects of their own: the main unit's (unit 0) are the
// bare numbers, another unit's carry the unit in the top four bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/utterance.h"

constexpr SpeechSubject kAssignmentDisplaySubject = 0x300;
// Units 0 to 15 have subjects of their own.
constexpr std::size_t kUnitsWithSubjects = 16;

constexpr SpeechSubject UnitSubject(std::size_t unit, unsigned subject) {
  return static_cast<SpeechSubject>(((unit & 0xF) << 12) | subject);
}
constexpr SpeechSubject LedSubject(std::size_t unit, std::uint8_t note) { return UnitSubject(unit, 0x100u | note); }
constexpr SpeechSubject ColumnSubject(std::size_t unit, int column) {
  return UnitSubject(unit, 0x200u | static_cast<unsigned>(column & 0xFF));
}
