#include "announce/reactions.h"

#include <utility>

#include "announce/announcer.h"
#include "announce/speech_subjects.h"
#include "speech/speech_output.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"

namespace {

// The strip rows' summaries: the row's first note and the words before the
// strips that are on.
struct StripSummary {
  Reaction reaction;
  std::uint8_t first;
  const char* prefix;
};
constexpr StripSummary kStripSummaries[] = {
    {Reaction::NameThenArmed, kRecordArm1, "armed "},
    {Reaction::NameThenSoloed, kSolo1, "soloed "},
    {Reaction::NameThenMuted, kMute1, "muted "},
    {Reaction::NameThenSelected, kSelect1, "selected "},
};

const StripSummary* FindStripSummary(Reaction reaction) {
  for (const StripSummary& summary : kStripSummaries) {
    if (summary.reaction == reaction) return &summary;
  }
  return nullptr;
}

}  // namespace

// The time mode LEDs and the timecode are the main unit's alone.
void Announcer::AddTimeModeWords(Utterance& utterance) const {
  if (MainMirrors().Led(kSmpteLed) != kLedOff) utterance.Then("S M P T E ");
  if (MainMirrors().Led(kBeatsLed) != kLedOff) utterance.Then("Beats ");
}

void Announcer::SayVPotColumn(std::size_t unit, std::uint8_t controller) const {
  const int channel = StripOf(controller, kVPot1);
  speech.Say(Utterance(ColumnText(unit, channel)).Interrupting().About(ColumnSubject(unit, channel)));
}

void Announcer::React(std::size_t unit, Reaction reaction, const NoteReactions& row, std::uint8_t note) {
  const int channel = StripOf(note, row.first);
  if (const StripSummary* summary = FindStripSummary(reaction)) {
    SayStripSummary(unit, note, summary->first, summary->prefix);
    return;
  }
  switch (reaction) {
    case Reaction::Nothing: return;
    case Reaction::Name: speech.Say(ControlName(unit, note)); return;
    case Reaction::NameInterrupting: speech.Say(ControlName(unit, note), true); return;
    case Reaction::Column:
      speech.Say(Utterance(ColumnText(unit, channel)).About(ColumnSubject(unit, channel)));
      return;
    case Reaction::ColumnInterrupting:
      speech.Say(Utterance(ColumnText(unit, channel)).Interrupting().About(ColumnSubject(unit, channel)));
      return;
    case Reaction::Timecode: speech.Say(MainMirrors().TimecodeText()); return;
    case Reaction::TimecodeInterrupting: speech.Say(MainMirrors().TimecodeText(), true); return;
    case Reaction::LedWordOfNote: speech.Say(LedWord(Mirrors(unit).Led(note))); return;
    case Reaction::Script: speech.RunReaderScript(row.script); return;
    case Reaction::ModeWordsThenTimecode: {
      Utterance utterance;
      AddTimeModeWords(utterance);
      speech.Say(std::move(utterance.Then(MainMirrors().TimecodeText())));
      return;
    }
    case Reaction::NameThenModeWords: {
      Utterance utterance(ControlName(unit, note));
      AddTimeModeWords(utterance);
      speech.Say(std::move(utterance));
      return;
    }
    case Reaction::AssignmentThenLitButtons:
      speech.Say(AssignmentText());
      SayLitButtons();
      return;
    case Reaction::NameThenArmed:
    case Reaction::NameThenSoloed:
    case Reaction::NameThenMuted:
    case Reaction::NameThenSelected: return;  // the summaries above
  }
}
