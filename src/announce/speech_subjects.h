// What the announcers' utterances are about: a newer utterance about the same
// LED, the same strip's LCD column or the assignment display replaces one
// that still waits to be said (speech/speech_backlog.h).
#pragma once

#include <cstdint>

#include "speech/utterance.h"

constexpr SpeechSubject kAssignmentDisplaySubject = 0x300;

constexpr SpeechSubject LedSubject(std::uint8_t note) { return static_cast<SpeechSubject>(0x100 | note); }
constexpr SpeechSubject ColumnSubject(int column) { return static_cast<SpeechSubject>(0x200 | (column & 0xFF)); }
