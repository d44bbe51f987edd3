// ID mode: the user explores the surface. Each control says what it is and
// what state it is in; most presses do not reach the DAW.
#include "announce/announcer.h"
#include "announce/reactions.h"
#include "speech/speech_output.h"
#include "surface/mcu_protocol.h"
#include "surface/unit_kinds.h"

namespace {

using R = Reaction;
constexpr NoteReactions kIdNotes[] = {
    {kFaderTouch1, kFaderTouch8, false, R::Column, R::Nothing, R::Nothing, nullptr},
    {kVPotPush1, kVPotPush8, false, R::Name, R::Column, R::Column, nullptr},
    {kRecordArm1, kRecordArm8, false, R::NameThenArmed, R::Nothing, R::Nothing, nullptr},
    {kSolo1, kSolo8, false, R::NameThenSoloed, R::Nothing, R::Nothing, nullptr},
    {kMute1, kMute8, false, R::NameThenMuted, R::Nothing, R::Nothing, nullptr},
    {kSelect1, kSelect8, false, R::NameThenSelected, R::Nothing, R::Nothing, nullptr},
    // Assignment, bank and channel keys, Undo, Fader Group, Clear Solo act.
    {kAssignable1, kChannelRight, true, R::Name, R::Nothing, R::Nothing, nullptr},
    {kUndo, kUndo, true, R::Name, R::Nothing, R::Nothing, nullptr},
    {kFaderGroup, kClearSolo, true, R::Name, R::Nothing, R::Nothing, nullptr},
    {kFlip, kEdit, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, nullptr},
    {kReadOff, kReadOff, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, nullptr},
    {kTouch, kTouch, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, nullptr},
    {kLessThanFrom, kLoop, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, nullptr},
    {kScrub, kScrub, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, nullptr},
    {kSmpteBeats, kSmpteBeats, true, R::Nothing, R::NameThenModeWords, R::Nothing, nullptr},
    {kRewind, kFastForward, true, R::NameInterrupting, R::Timecode, R::Timecode, nullptr},
    {kPlay, kPlay, false, R::Timecode, R::Nothing, R::Nothing, nullptr},
    {kRecord, kRecord, false, R::AssignmentThenLitButtons, R::Nothing, R::Nothing, nullptr},
    {kAnyNoteFirst, kAnyNoteLast, false, R::Name, R::Nothing, R::Nothing, nullptr},
};

}  // namespace

// Read after the mode switch: the press that turns ID mode on is handled in
// ID mode, the one that turns it off in active mode. Active mode forwards
// everything but the keys of the leaving gesture; ID mode only what its
// rows send on. The gesture is the main unit's: an extender's keys only
// follow the mode.
SurfaceVerdict Announcer::JudgeSurfaceMessage(std::size_t unit, std::uint8_t status, std::uint8_t data1,
                                              std::uint8_t data2) {
  SurfaceVerdict verdict;
  if (unit >= unitCount) return verdict;
  GestureOutcome gesture;
  if (KindOfUnit(unit).globalControls) {
    gesture = modeSwitch.See(status, data1, data2);
    idModeNow.store(modeSwitch.InIdMode(), std::memory_order_relaxed);
  }
  verdict.idMode = idModeNow.load(std::memory_order_relaxed);
  verdict.switched = gesture.switched;
  verdict.forward = verdict.idMode ? IdModeForwards(status, data1) : gesture.forward;
  if (verdict.idMode && gesture.releaseModeKey) {
    verdict.ownMessage = true;
    verdict.ownStatus = kNoteOn;
    verdict.ownData1 = ModeSwitch::kModeKey;
    verdict.ownData2 = kReleased;
  }
  // Of what reaches the DAW in ID mode, only the V-Pots belong to a strip.
  if (!verdict.idMode || status == kControlChange) NoteStripUse(unit, status, data1, data2);
  NoteUserAction(unit, status, data1, data2, verdict.forward);
  return verdict;
}

// The mode is named after what was forwarded, before what the message says.
void Announcer::AnnounceSurfaceMessage(std::size_t unit, const SurfaceVerdict& verdict, std::uint8_t status,
                                       std::uint8_t data1, std::uint8_t data2) {
  if (unit >= unitCount) return;
  if (verdict.switched) SayMode(verdict.idMode);
  if (verdict.idMode) {
    AnnounceIdMode(unit, status, data1, data2);
  } else if (verdict.forward) {
    AnnounceActive(unit, status, data1, data2);
  }
}

void Announcer::SayMode(bool idMode) const { speech.Say(idMode ? "I D Mode" : "active Mode"); }

// What reaches the DAW in ID mode: the V-Pots and the jog wheel, and the
// keys whose row says so.
bool Announcer::IdModeForwards(std::uint8_t status, std::uint8_t data1) const {
  if (status == kControlChange) return true;
  return status == kNoteOn && FindReactions(kIdNotes, data1).sentToDaw;
}

void Announcer::AnnounceIdMode(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (status == kControlChange) {
    if (IsVPot(data1) && !SpeaksValues()) SayVPotColumn(unit, data1);
    return;
  }
  if (status != kNoteOn || PacedInstead(unit, data1, data2, true)) return;
  const NoteReactions& row = FindReactions(kIdNotes, data1);
  React(unit, ReactionFor(row, data2), row, data1);
}
