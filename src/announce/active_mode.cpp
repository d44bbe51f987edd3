// Active mode: the surface drives the DAW; after each message has been sent
// on, the program says what the user needs to hear.
#include "announce/reactions.h"
#include "app/surface_bridge.h"

namespace {

constexpr std::uint8_t kJogLedNote = 88;  // "P O": the jog wheel reads while it is lit
constexpr std::uint8_t kLit = 127;

using R = Reaction;
// Channel-strip buttons, flip, edit, the automation keys and the assignment
// keys say nothing on a press: the DAW's LED or display answer is spoken.
constexpr NoteReactions kActiveNotes[] = {
    {104, 111, true, R::ColumnInterrupting, R::Nothing, R::Nothing, 103, nullptr},  // fader touch
    {32, 39, true, R::Nothing, R::ColumnInterrupting, R::Nothing, 31, nullptr},     // V-Pot push
    {0, 31, true, R::Nothing, R::Nothing, R::Nothing, 0, nullptr},
    {40, 45, true, R::Nothing, R::Nothing, R::Nothing, 0, nullptr},
    {50, 51, true, R::Nothing, R::Nothing, R::Nothing, 0, nullptr},
    {74, 74, true, R::Nothing, R::Nothing, R::Nothing, 0, nullptr},
    {78, 78, true, R::Nothing, R::Nothing, R::Nothing, 0, nullptr},
    {84, 89, true, R::Nothing, R::Nothing, R::Nothing, 0, nullptr},
    {93, 95, true, R::Nothing, R::Nothing, R::Nothing, 0, nullptr},  // Stop, Play, record
    {53, 53, true, R::Nothing, R::ModeWordsThenTimecode, R::Nothing, 0, nullptr},
    {76, 76, true, R::NameInterrupting, R::Nothing, R::Nothing, 0, nullptr},
    {80, 81, true, R::NameInterrupting, R::Nothing, R::Nothing, 0, nullptr},
    {91, 92, true, R::Nothing, R::TimecodeInterrupting, R::Nothing, 0, nullptr},  // Rewind, F F
    {96, 96, true, R::Script, R::Nothing, R::Nothing, 0, "SayPriorLine()"},
    {97, 97, true, R::Script, R::Nothing, R::Nothing, 0, "SayNextLine()"},
    {98, 98, true, R::Script, R::Nothing, R::Nothing, 0, "SayPriorCharacter()"},
    {99, 99, true, R::Script, R::Nothing, R::Nothing, 0, "SayNextCharacter()"},
    {100, 100, true, R::Script, R::Nothing, R::Nothing, 0, "SayLine()"},
    {0, 255, true, R::Name, R::Nothing, R::Nothing, 0, nullptr},
};

}  // namespace

void SurfaceBridge::AnnounceActive(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (status == kControlChange) {
    if (data1 == kJogWheel) {
      if (ledStates.Load(kJogLedNote) == kLit) speech.RunReaderScript("SayWindowPromptAndText()");
    } else if (data1 >= kFirstVPot && data1 <= kLastVPot) {
      speech.Say(ColumnText(data1 - kFirstVPot + 1), true);
    }
    return;
  }
  if (status != kNoteOn) return;
  const NoteReactions& row = FindReactions(kActiveNotes, data1);
  React(ReactionFor(row, data2), row, data1);
}
