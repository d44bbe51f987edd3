#include "announce/reactions.h"

#include <utility>

#include "announce/announcer.h"
#include "announce/speech_subjects.h"
#include "speech/speech_output.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"

void Announcer::AddTimeModeWords(Utterance& utterance) const {
  if (mirrors.Led(kSmpteLed) != kLedOff) utterance.Then("S M P T E ");
  if (mirrors.Led(kBeatsLed) != kLedOff) utterance.Then("Beats ");
}

void Announcer::SayVPotColumn(std::uint8_t controller) const {
  const int channel = StripOf(controller, kVPot1);
  speech.Say(Utterance(ColumnText(channel)).Interrupting().About(ColumnSubject(channel)));
}

void Announcer::React(Reaction reaction, const NoteReactions& row, std::uint8_t note) {
  const int channel = StripOf(note, row.first);
  switch (reaction) {
    case Reaction::Nothing: return;
    case Reaction::Name: speech.Say(ControlName(note)); return;
    case Reaction::NameInterrupting: speech.Say(ControlName(note), true); return;
    case Reaction::Column: speech.Say(Utterance(ColumnText(channel)).About(ColumnSubject(channel))); return;
    case Reaction::ColumnInterrupting:
      speech.Say(Utterance(ColumnText(channel)).Interrupting().About(ColumnSubject(channel)));
      return;
    case Reaction::Timecode: speech.Say(mirrors.TimecodeText()); return;
    case Reaction::TimecodeInterrupting: speech.Say(mirrors.TimecodeText(), true); return;
    case Reaction::LedWordOfNote: speech.Say(LedWord(mirrors.Led(note))); return;
    case Reaction::Script: speech.RunReaderScript(row.script); return;
    case Reaction::ModeWordsThenTimecode: {
      Utterance utterance;
      AddTimeModeWords(utterance);
      speech.Say(std::move(utterance.Then(mirrors.TimecodeText())));
      return;
    }
    case Reaction::NameThenModeWords: {
      Utterance utterance(ControlName(note));
      AddTimeModeWords(utterance);
      speech.Say(std::move(utterance));
      return;
    }
    case Reaction::AssignmentThenLitButtons:
      speech.Say(AssignmentText());
      SayLitButtons();
      return;
    case Reaction::NameThenArmed: SayArmedChannels(note); return;
    case Reaction::NameThenSoloed: SaySoloedChannels(note); return;
    case Reaction::NameThenMuted: SayMutedChannels(note); return;
    case Reaction::NameThenSelected: SaySelectedChannels(note); return;
  }
}
