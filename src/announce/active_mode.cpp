// Active mode: the surface drives the DAW; after each message has been sent
// on, the program says what the user needs to hear.
#include "announce/announcer.h"
#include "announce/reactions.h"
#include "speech/speech_output.h"
#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"

namespace {

// The jog wheel reads while the LED of "P O" is lit.
constexpr std::uint8_t kJogReadsLed = kPO;

using R = Reaction;
// Channel-strip buttons, flip, edit, Read/Off, Touch, the keys from "Less
// Than From" to Loop and the assignment keys say nothing on a press: the
// DAW's LED or display answer is spoken. Stop, Play and record say nothing.
constexpr NoteReactions kActiveNotes[] = {
    {kFaderTouch1, kFaderTouch8, true, R::ColumnInterrupting, R::Nothing, R::Nothing, nullptr},
    {kVPotPush1, kVPotPush8, true, R::Nothing, R::ColumnInterrupting, R::Nothing, nullptr},
    {kRecordArm1, kSelect8, true, R::Nothing, R::Nothing, R::Nothing, nullptr},
    {kAssignable1, kDynamics, true, R::Nothing, R::Nothing, R::Nothing, nullptr},
    {kFlip, kEdit, true, R::Nothing, R::Nothing, R::Nothing, nullptr},
    {kReadOff, kReadOff, true, R::Nothing, R::Nothing, R::Nothing, nullptr},
    {kTouch, kTouch, true, R::Nothing, R::Nothing, R::Nothing, nullptr},
    {kLessThanFrom, kLoop, true, R::Nothing, R::Nothing, R::Nothing, nullptr},
    {kStop, kRecord, true, R::Nothing, R::Nothing, R::Nothing, nullptr},
    {kSmpteBeats, kSmpteBeats, true, R::Nothing, R::ModeWordsThenTimecode, R::Nothing, nullptr},
    {kUndo, kUndo, true, R::NameInterrupting, R::Nothing, R::Nothing, nullptr},
    {kFaderGroup, kClearSolo, true, R::NameInterrupting, R::Nothing, R::Nothing, nullptr},
    {kRewind, kFastForward, true, R::Nothing, R::TimecodeInterrupting, R::Nothing, nullptr},
    {kUpArrow, kUpArrow, true, R::Script, R::Nothing, R::Nothing, "SayPriorLine()"},
    {kDownArrow, kDownArrow, true, R::Script, R::Nothing, R::Nothing, "SayNextLine()"},
    {kLeftArrow, kLeftArrow, true, R::Script, R::Nothing, R::Nothing, "SayPriorCharacter()"},
    {kRightArrow, kRightArrow, true, R::Script, R::Nothing, R::Nothing, "SayNextCharacter()"},
    {kZoom, kZoom, true, R::Script, R::Nothing, R::Nothing, "SayLine()"},
    {kAnyNoteFirst, kAnyNoteLast, true, R::Name, R::Nothing, R::Nothing, nullptr},
};

}  // namespace

void Announcer::AnnounceActive(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (status == kControlChange) {
    if (data1 == kJogWheel) {
      if (MainMirrors().Led(kJogReadsLed) == kLedLit) speech.RunReaderScript("SayWindowPromptAndText()");
    } else if (IsVPot(data1) && !SpeaksValues()) {
      SayVPotColumn(unit, data1);
    }
    return;
  }
  if (status != kNoteOn || PacedInstead(unit, data1, data2, false)) return;
  const NoteReactions& row = FindReactions(kActiveNotes, data1);
  React(unit, ReactionFor(row, data2), row, data1);
}
