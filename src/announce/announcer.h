// What the program says about the surface and the DAW, and the mode switch
// that decides between active mode and ID mode.
//
// It owns what only announcing uses (the mode switch, the strips in use,
// the speech options in force) and refers to what it reads: the mirrors,
// which the DAW's messages update through it, the custom names and the
// speech router. The DAW's input callback calls the DAW's two operations,
// the surface's callback the rest, each after it has sent the message on;
// the user-interface thread applies the speech options. Everything here
// only queues what is to be said or shown.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "announce/mode_switch.h"
#include "announce/speech_options.h"
#include "announce/strip_use.h"
#include "surface/mcu_protocol.h"

class CustomNameTable;
class SpeechOutput;
class SurfaceMirrors;
class Utterance;
enum class Reaction : std::uint8_t;  // announce/reactions.h
struct NoteReactions;                // announce/reactions.h

class Announcer {
 public:
  Announcer(SurfaceMirrors& shown, const CustomNameTable& customNames, SpeechOutput& speechOutput);
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

  // One short message from the DAW, already forwarded to the surface:
  // mirrored, then what it changed is spoken (daw_announcements.cpp).
  void AnnounceDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // An LCD write from the DAW, already forwarded: stored, and with "Speak
  // values the DAW shows" the new text of a strip in use is spoken.
  void AnnounceLcdWrite(const std::uint8_t* message, std::uint32_t length);
  // From the surface's callback: a use of a strip's control, for the above.
  void NoteStripUse(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // The speech options in force from now on.
  void ApplySpeechOptions(const SpeechOptions& options);

  // What the mode switch makes of a message from the surface; when it
  // switched, SayMode names the new mode, after what is forwarded.
  GestureOutcome HandleModeSwitch(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void SayMode() const;
  bool InIdMode() const { return modeSwitch.InIdMode(); }
  bool ModeKeyHeld() const { return modeSwitch.ModeKeyHeld(); }
  // Whether a message from the surface reaches the DAW in ID mode; the
  // routing sends it, then AnnounceIdMode speaks.
  bool IdModeForwards(std::uint8_t status, std::uint8_t data1) const;
  void AnnounceIdMode(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void AnnounceActive(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  // The user's label for a note, else its built-in name.
  std::string ControlName(std::uint8_t note) const;
  // The LCD text of a strip's column; a column outside 1 to 8 shows a box
  // and gives "Invalid column number".
  std::string ColumnText(int column) const;
  // The custom label of what the assignment display shows, or the empty
  // text.
  const std::string& AssignmentText() const;

  // Channel-strip summaries: the pressed strip button's name, then the
  // strips of its row whose LED is lit or flashing, said as one; and every
  // lit button from flip to the rude solo LED, each with its word.
  void SayStripSummary(std::uint8_t pressed, std::uint8_t first, const char* prefix) const;
  void SayArmedChannels(std::uint8_t pressed) const;
  void SaySoloedChannels(std::uint8_t pressed) const;
  void SayMutedChannels(std::uint8_t pressed) const;
  void SaySelectedChannels(std::uint8_t pressed) const;
  void SayLitButtons() const;

 private:
  // Speaks an LED change the DAW sent, for the LEDs whose changes are
  // spoken.
  void AnnounceLed(std::uint8_t note, LedState state);
  void SayAssignment() const;
  // The column text of a turned V-Pot's strip, cutting off what is said.
  void SayVPotColumn(std::uint8_t controller) const;
  // Carries out one row's reaction to a note from the surface.
  void React(Reaction reaction, const NoteReactions& row, std::uint8_t note);
  // "S M P T E " and "Beats " as their LEDs show, after what utterance holds.
  void AddTimeModeWords(Utterance& utterance) const;

  SurfaceMirrors& mirrors;
  const CustomNameTable& names;
  SpeechOutput& speech;
  // Only the surface's callback uses it.
  ModeSwitch modeSwitch;
  // The surface's callback notes uses, the DAW's asks.
  StripUse stripUse;
  // Set by the user-interface thread, read by both callbacks.
  std::atomic<bool> speakChangesOnly{false};
  std::atomic<bool> speakValues{false};
};
