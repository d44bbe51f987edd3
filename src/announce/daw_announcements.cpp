// What the DAW's own messages make the program say: LED changes of the
// strip buttons and a few others, and the assignment display. The routing
// has forwarded each message to the surface before it comes here, and the
// mirrors are updated before anything is spoken.

#include <algorithm>
#include <iterator>
#include <string>

#include "announce/announcer.h"
#include "announce/speech_subjects.h"
#include "speech/speech_output.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"
#include "surface/unit_kinds.h"

namespace {

// The LEDs whose changes are spoken as soon as the DAW sends them. fixedName,
// where set, replaces the button's name, custom label included.
struct AnnouncedLeds {
  std::uint8_t first;
  std::uint8_t last;
  const char* fixedName;
};
constexpr AnnouncedLeds kAnnouncedLeds[] = {
    {kRecordArm1, kSelect8, nullptr},  // the four rows of strip buttons
    {kFlip, kEdit, nullptr},
    {kReadOff, kReadOff, nullptr},
    {kTouch, kTouch, nullptr},
    {kLessThanFrom, kLoop, nullptr},
    {kScrub, kScrub, nullptr},
    {kRudeSoloLed, kRudeSoloLed, "rude solo "},
};

const AnnouncedLeds* FindAnnounced(std::uint8_t note) {
  for (const AnnouncedLeds& row : kAnnouncedLeds) {
    if (note >= row.first && note <= row.last) return &row;
  }
  return nullptr;
}

// What a DAW writes in its start-up refresh; the timecode runs on.
bool WritesState(DawChange change) {
  switch (change) {
    case DawChange::Led:
    case DawChange::LedRepeated:
    case DawChange::AssignmentDigit:
    case DawChange::AssignmentDigitRepeated:
    case DawChange::Ring:
    case DawChange::Fader: return true;
    case DawChange::TimecodeDigit:
    case DawChange::Nothing: return false;
  }
  return false;
}

// The DAW's reset of a unit (F0 00 00 66 14|15 08 00 F7), which REAPER
// sends when it lets go of the surface, at its end among others.
bool ResetsSurface(const std::uint8_t* message, std::uint32_t length) {
  constexpr std::uint8_t kResetCommand = 0x08;
  constexpr std::uint8_t kSysExEnd = 0xF7;
  constexpr std::uint32_t kResetLength = kLcdCommandIndex + 3;
  if (length != kResetLength || !std::equal(std::begin(kLcdHeader), std::end(kLcdHeader), message)) return false;
  const std::uint8_t device = message[kLcdDeviceIndex];
  return (device == kMainUnitDevice || device == kExtenderDevice) && message[kLcdCommandIndex] == kResetCommand &&
         message[kLcdCommandIndex + 1] == 0x00 && message[kLcdCommandIndex + 2] == kSysExEnd;
}

}  // namespace

void Announcer::AnnounceDawMessage(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (unit >= unitCount) return;
  // A DAW sends every LED and character again whether it changed or not
  // (at start, at each bank change); with "Speak only changes" the repeats
  // say nothing, and a bank change's refresh is summed up once it is done.
  const bool repeatsSpoken = !speakChangesOnly.load(std::memory_order_relaxed);
  const DawChange change = units[unit].mirrors.MirrorDawMessage(status, data1, data2);
  PostDawChange(unit, change, status, data1);
  // The refresh is followed whatever the options, so that one turned on
  // later finds it over.
  const bool startupRefresh = WritesState(change) && InStartupRefresh(unit);
  if (GatheringRefresh()) return;
  // With "Speak only changes" the DAW's start-up refresh is where it
  // starts from, not news.
  if (startupRefresh && !repeatsSpoken) return;
  const bool assignmentSpoken = KindOfUnit(unit).assignmentDisplay;
  switch (change) {
    case DawChange::LedRepeated:
      if (repeatsSpoken && !AnswersUse()) AnnounceLed(unit, data1, data2);
      return;
    case DawChange::Led:
      if (!AnswersUse()) AnnounceLed(unit, data1, data2);
      return;
    case DawChange::AssignmentDigitRepeated:
      if (repeatsSpoken && assignmentSpoken) SayAssignment();
      return;
    case DawChange::AssignmentDigit:
      if (assignmentSpoken) SayAssignment();
      return;
    case DawChange::TimecodeDigit:
    case DawChange::Ring:
    case DawChange::Fader:
    case DawChange::Nothing: return;
  }
}

// Spoken on every such message, even when the text is empty.
void Announcer::SayAssignment() const {
  speech.Say(Utterance(AssignmentText()).About(kAssignmentDisplaySubject));
}

// The text of a strip in use is said by the pacing thread.
void Announcer::AnnounceLcdWrite(std::size_t unit, const std::uint8_t* message, std::uint32_t length) {
  if (unit >= unitCount) return;
  units[unit].mirrors.UpdateLcd(message, length);
  InStartupRefresh(unit);
  // What a DAW sends after it let go of the surface is its start-up again.
  if (ResetsSurface(message, length)) units[unit].baseline.Restart();
  PostLcdWrite(unit, message, length);
}

void Announcer::ApplySpeechOptions(const SpeechOptions& options) {
  speakChangesOnly.store(options.speakChangesOnly, std::memory_order_relaxed);
  speakValues.store(options.speakValues, std::memory_order_relaxed);
  speech.SkipEmptyTexts(options.speakChangesOnly);
}

void Announcer::AnnounceLed(std::size_t unit, std::uint8_t note, LedState state) {
  const AnnouncedLeds* announced = FindAnnounced(note);
  if (announced == nullptr) return;
  // A DAW may send its global LEDs (rude solo, the transport) to every unit;
  // a unit without them speaks only what lies on its strips.
  if (!KindOfUnit(unit).globalControls && !IsStripNote(note)) return;
  // Whether a repeat gets here is decided by the caller ("Speak only
  // changes"); what gets here is spoken.
  speech.Say(Utterance(announced->fixedName != nullptr ? announced->fixedName : ControlName(unit, note))
                 .Then(LedWord(state))
                 .About(LedSubject(unit, note)));
}
