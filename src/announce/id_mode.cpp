// ID mode: the user explores the surface. Each control says what it is and
// what state it is in; most presses do not reach the DAW.
#include "announce/reactions.h"
#include "app/surface_bridge.h"
#include "midi/messages.h"

namespace {

// Hold M3/Control and press Stop to switch between active mode and ID mode.
constexpr std::uint8_t kModeKey = 70;
constexpr std::uint8_t kToggleKey = 93;
constexpr std::uint8_t kPress = 127;
constexpr std::uint8_t kRelease = 0;

using R = Reaction;
constexpr NoteReactions kIdNotes[] = {
    {104, 111, false, R::Column, R::Nothing, R::Nothing, 103, nullptr},  // fader touch
    {32, 39, false, R::Name, R::Column, R::Column, 31, nullptr},         // V-Pot push
    {0, 7, false, R::NameThenArmed, R::Nothing, R::Nothing, 0, nullptr},
    {8, 15, false, R::NameThenSoloed, R::Nothing, R::Nothing, 0, nullptr},
    {16, 23, false, R::NameThenMuted, R::Nothing, R::Nothing, 0, nullptr},
    {24, 31, false, R::NameThenSelected, R::Nothing, R::Nothing, 0, nullptr},
    // Assignment, bank and channel keys, Undo, Fader Group, Clear Solo act.
    {40, 49, true, R::Name, R::Nothing, R::Nothing, 0, nullptr},
    {76, 76, true, R::Name, R::Nothing, R::Nothing, 0, nullptr},
    {80, 81, true, R::Name, R::Nothing, R::Nothing, 0, nullptr},
    {50, 51, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, 0, nullptr},
    {74, 74, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, 0, nullptr},
    {78, 78, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, 0, nullptr},
    {84, 89, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, 0, nullptr},
    {101, 101, false, R::Name, R::LedWordOfNote, R::LedWordOfNote, 0, nullptr},
    {53, 53, true, R::Nothing, R::NameThenModeWords, R::Nothing, 0, nullptr},  // SMPTE/Beats
    {91, 92, true, R::NameInterrupting, R::Timecode, R::Timecode, 0, nullptr},  // Rewind, F F
    {94, 94, false, R::Timecode, R::Nothing, R::Nothing, 0, nullptr},           // Play
    {95, 95, false, R::AssignmentThenLitButtons, R::Nothing, R::Nothing, 0, nullptr},  // record
    {0, 255, false, R::Name, R::Nothing, R::Nothing, 0, nullptr},
};

}  // namespace

bool SurfaceBridge::HandleModeSwitch(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (status != kNoteOn) return false;
  if (data2 == kRelease) {
    if (data1 == kModeKey) modeKeyHeld = false;
    return false;
  }
  if (data2 != kPress) return false;
  if (data1 == kModeKey) modeKeyHeld = true;
  if (!modeKeyHeld || data1 != kToggleKey) return false;
  idMode = !idMode;
  return true;
}

void SurfaceBridge::SayMode() const { speech.Say(idMode ? "I D Mode" : "active Mode"); }

bool SurfaceBridge::InIdMode() const { return idMode; }

void SurfaceBridge::AnnounceIdMode(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const MidiShortMessage message(status, data1, data2);
  if (status == kControlChange) {
    message.Send(DawOutHandle());
    if (data1 >= kFirstVPot && data1 <= kLastVPot) speech.Say(ColumnText(data1 - kFirstVPot + 1), true);
    return;
  }
  if (status != kNoteOn) return;
  const NoteReactions& row = FindReactions(kIdNotes, data1);
  // The DAW gets the message before anything is spoken.
  if (row.sentToDaw) message.Send(DawOutHandle());
  React(ReactionFor(row, data2), row, data1);
}
