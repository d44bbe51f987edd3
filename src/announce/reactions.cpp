#include "announce/reactions.h"

#include "app/surface_bridge.h"
#include "surface/leds.h"

namespace {

constexpr std::uint8_t kSmpteLedNote = 113;
constexpr std::uint8_t kBeatsLedNote = 114;

}  // namespace

void SurfaceBridge::SayTimeModeWords() const {
  if (ledStates.Load(kSmpteLedNote) != 0) speech.Say("S M P T E ");
  if (ledStates.Load(kBeatsLedNote) != 0) speech.Say("Beats ");
}

void SurfaceBridge::React(Reaction reaction, const NoteReactions& row, std::uint8_t note) {
  const int channel = note - row.columnBase;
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
