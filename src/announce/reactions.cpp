#include "announce/reactions.h"

#include "app/surface_bridge.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"

void SurfaceBridge::SayTimeModeWords() const {
  if (ledStates.Load(kSmpteLed) != kLedOff) speech.Say("S M P T E ");
  if (ledStates.Load(kBeatsLed) != kLedOff) speech.Say("Beats ");
}

void SurfaceBridge::React(Reaction reaction, const NoteReactions& row, std::uint8_t note) {
  const int channel = StripOf(note, row.first);
  switch (reaction) {
    case Reaction::Nothing: return;
    case Reaction::Name: speech.Say(ControlName(note)); return;
    case Reaction::NameInterrupting: speech.Say(ControlName(note), true); return;
    case Reaction::Column: speech.Say(ColumnText(channel)); return;
    case Reaction::ColumnInterrupting: speech.Say(ColumnText(channel), true); return;
    case Reaction::Timecode: speech.Say(TimecodeText()); return;
    case Reaction::TimecodeInterrupting: speech.Say(TimecodeText(), true); return;
    case Reaction::LedWordOfNote: speech.Say(LedWord(ledStates.Load(note))); return;
    case Reaction::Script: speech.RunReaderScript(row.script); return;
    case Reaction::ModeWordsThenTimecode:
      SayTimeModeWords();
      speech.Say(TimecodeText());
      return;
    case Reaction::NameThenModeWords:
      speech.Say(ControlName(note));
      SayTimeModeWords();
      return;
    case Reaction::AssignmentThenLitButtons:
      speech.Say(AssignmentText());
      SayLitButtons();
      return;
    case Reaction::NameThenArmed:
      speech.Say(ControlName(note));
      SayArmedChannels();
      return;
    case Reaction::NameThenSoloed:
      speech.Say(ControlName(note));
      SaySoloedChannels();
      return;
    case Reaction::NameThenMuted:
      speech.Say(ControlName(note));
      SayMutedChannels();
      return;
    case Reaction::NameThenSelected:
      speech.Say(ControlName(note));
      SaySelectedChannels();
      return;
  }
}
