// What the program says about the surface and the DAW, and the mode switch
// that decides between active mode and ID mode.
//
// It owns what only announcing uses (the mode switch, the speech options in
// force, the pacing thread) and refers to what it reads: the mirrors, which
// the DAW's messages update through it, the custom names and the speech
// router. The DAW's input callback calls the DAW's two operations, the
// surface's callback the rest, each after it has sent the message on; the
// user-interface thread applies the speech options. Everything here only
// queues what is to be said or shown; what must wait for the DAW's answer
// (the strip in use, a bank change, the timecode after a transport key) is
// queued for the pacing thread, which waits and speaks.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "announce/mode_switch.h"
#include "announce/speech_options.h"
#include "announce/paced_events.h"
#include "announce/value_pacing.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"
#include "win/sleeper.h"

class CustomNameTable;
class SpeechOutput;
class SurfaceMirrors;
class Utterance;
enum class Reaction : std::uint8_t;  // announce/reactions.h
struct NoteReactions;                // announce/reactions.h

// What becomes of one message from the surface.
struct SurfaceVerdict {
  bool forward = true;  // the message reaches the DAW
  // A message of the program's own that reaches the DAW before it.
  bool ownMessage = false;
  std::uint8_t ownStatus = 0;
  std::uint8_t ownData1 = 0;
  std::uint8_t ownData2 = 0;
  // For the speaking: the mode the message is handled in, and whether it
  // switched the mode.
  bool idMode = false;
  bool switched = false;
};

class Announcer {
 public:
  // A bank change's refresh is summed up once the DAW's LCD and LED writes
  // have stopped this long, and at the latest this long after the key.
  static constexpr DWORD kRefreshQuietMs = 100;
  static constexpr DWORD kRefreshLongestMs = 600;
  // The same for the timecode after a transport key, and its 7-segment
  // writes.
  static constexpr DWORD kTimecodeQuietMs = 60;
  static constexpr DWORD kTimecodeLongestMs = 300;

  // Starts the pacing thread.
  Announcer(SurfaceMirrors& shown, const CustomNameTable& customNames, SpeechOutput& speechOutput);
  // The same with mirrors of its own, for unitCount units. For now every
  // unit shares the one mirror and speaks as the main unit.
  Announcer(std::size_t unitCount, const CustomNameTable& customNames, SpeechOutput& speechOutput);
  // Ends it, after the MIDI ports are closed.
  ~Announcer();
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

  // One short message from the DAW, already forwarded to the surface:
  // mirrored, then what it changed is spoken (daw_announcements.cpp).
  void AnnounceDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // An LCD write from the DAW, already forwarded: stored, and with "Speak
  // values the DAW shows" the new text of a strip in use is spoken.
  void AnnounceLcdWrite(const std::uint8_t* message, std::uint32_t length);
  // The unit's forms of the calls above and below; for now the unit is
  // not told apart.
  void AnnounceDawMessage(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    (void)unit;
    AnnounceDawMessage(status, data1, data2);
  }
  void AnnounceLcdWrite(std::size_t unit, const std::uint8_t* message, std::uint32_t length) {
    (void)unit;
    AnnounceLcdWrite(message, length);
  }
  SurfaceVerdict JudgeSurfaceMessage(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    (void)unit;
    return JudgeSurfaceMessage(status, data1, data2);
  }
  void AnnounceSurfaceMessage(std::size_t unit, const SurfaceVerdict& verdict, std::uint8_t status,
                              std::uint8_t data1, std::uint8_t data2) {
    (void)unit;
    AnnounceSurfaceMessage(verdict, status, data1, data2);
  }
  // How many strips are left of the unit; not yet spoken.
  void PlaceUnit(std::size_t unit, std::uint8_t stripsBefore) {
    (void)unit;
    (void)stripsBefore;
  }
  // Complete messages that give the unit's surface back what the DAW last
  // showed on it: for now the LEDs that are not off.
  void AppendRestoreMessages(std::size_t unit, std::vector<std::uint8_t>& out) const;
  // The speech options in force from now on.
  void ApplySpeechOptions(const SpeechOptions& options);

  // One message from the surface, in two steps around the routing's sends:
  // the verdict says what reaches the DAW (and what of the program's own
  // goes there first); the speaking follows what was sent.
  SurfaceVerdict JudgeSurfaceMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void AnnounceSurfaceMessage(const SurfaceVerdict& verdict, std::uint8_t status, std::uint8_t data1,
                              std::uint8_t data2);

 private:
  // Tests read the names and texts the announcer speaks from
  // (tests/unit/announcer_probe.h).
  friend struct AnnouncerProbe;

  // The user's label for a note, else its built-in name.
  std::string ControlName(std::uint8_t note) const;
  // The LCD text of a strip's column, 1 to 8.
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

  // A message from the surface, before it is sent on: a fader move is
  // mirrored, and with "Speak values" a use of a strip's control is handed
  // to the pacing thread.
  void NoteStripUse(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void SayMode() const;
  // Whether a message from the surface reaches the DAW in ID mode.
  bool IdModeForwards(std::uint8_t status, std::uint8_t data1) const;
  void AnnounceIdMode(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void AnnounceActive(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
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

  // A note from the surface whose words the pacing thread says instead, or
  // whose answer it awaits (announce/pacing_thread.cpp). True when the note
  // says nothing now.
  bool PacedInstead(std::uint8_t note, std::uint8_t velocity, bool idMode);
  bool SpeaksValues() const { return speakValues.load(std::memory_order_relaxed); }
  // From the DAW's callback: what a message changed, for the pacing thread.
  void PostDawChange(DawChange change, std::uint8_t status, std::uint8_t data1);
  void PostLcdWrite(const std::uint8_t* message, std::uint32_t length);
  void PostFromDaw(PacedKind kind, int strip);
  void PostFromSurface(PacedKind kind, int strip, std::uint8_t flag);
  // Whether the DAW's refresh after a bank key is being gathered into one
  // summary: its LED and assignment words are not said one by one.
  bool GatheringRefresh() const { return gatheringRefresh.load(std::memory_order_relaxed); }

  // The pacing thread.
  static DWORD WINAPI PacingThread(LPVOID announcer);
  void RunPacing();
  void TakePacedEvents(PacedEventRing& ring);
  void Paced(const PacedEvent& event);
  void SayDueValue(DWORD now);
  void SayValue(UsePacing::Say say);
  std::string ValueWords(int strip) const;
  std::string StripName(int strip) const;
  void SayBankSummary();

  std::unique_ptr<SurfaceMirrors> ownMirrors;
  SurfaceMirrors& mirrors;
  const CustomNameTable& names;
  SpeechOutput& speech;
  // Only the surface's callback uses it.
  ModeSwitch modeSwitch;
  // Set by the user-interface thread, read by both callbacks.
  std::atomic<bool> speakChangesOnly{false};
  std::atomic<bool> speakValues{false};

  // Written by one callback each, read by the pacing thread.
  PacedEventRing fromSurface;
  PacedEventRing fromDaw;
  Sleeper pacingWake;
  std::atomic<bool> pacingStops{false};
  HANDLE pacingThread = nullptr;
  // Set by the surface's callback, read by the DAW's: which strip's
  // answers, and whether the refresh and the timecode, are of interest
  // (0 for no strip). The pacing thread ends the last two.
  std::atomic<std::uint8_t> stripInUse{0};
  std::atomic<bool> gatheringRefresh{false};
  std::atomic<bool> awaitingTimecode{false};

  // The pacing thread's own.
  UsePacing usePacing;
  QuietPacing refreshPacing{kRefreshQuietMs, kRefreshLongestMs, true};
  QuietPacing timecodePacing{kTimecodeQuietMs, kTimecodeLongestMs, false};
  std::string valueSaid;
  int assignmentAtBankKey = 0;
  bool timecodeInterrupts = false;
};
