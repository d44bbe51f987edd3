// What the program says about the surface and the DAW, and the mode switch
// that decides between active mode and ID mode.
//
// It owns what only announcing uses (the mode switch, the speech options in
// force, the pacing thread) and the mirrors of every surface unit, which the
// DAW's messages update through it; it refers to the custom names and the
// speech router. Unit 0 is the main surface, the others extenders beside it;
// their strips are numbered across the units, left to right. Each unit's
// DAW input callback calls the DAW's two operations, its surface's callback
// the rest, each after it has sent the message on; the user-interface
// thread applies the speech options and places the units. Everything here
// only queues what is to be said or shown; what must wait for the DAW's
// answer (the strip in use, a bank change, the timecode after a transport
// key) is queued for the pacing thread, which waits and speaks.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "announce/mode_switch.h"
#include "announce/speech_options.h"
#include "announce/speech_subjects.h"
#include "announce/paced_events.h"
#include "announce/value_pacing.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"
#include "win/sleeper.h"

class CustomNames;
class SpeechOutput;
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

  // Units beyond this many would share speech subjects; more are not kept.
  static constexpr std::size_t kMostUnits = kUnitsWithSubjects;

  // Makes the mirrors of count units (at least one, at most kMostUnits)
  // and starts the pacing thread. Until PlaceUnit says otherwise, unit u has
  // 8 * u strips left of it.
  Announcer(std::size_t count, const CustomNames& customNames, SpeechOutput& speechOutput);
  // Ends it, after the MIDI ports are closed.
  ~Announcer();
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

  // How many strips stand left of a unit; any thread, any time. A unit past
  // the count is ignored.
  void PlaceUnit(std::size_t unit, std::uint8_t stripsBefore);
  // A unit taken away (its ports closed, none chosen any more): what its DAW
  // showed is forgotten, so that no summary still names its strips and a
  // unit set up again starts blank. User-interface thread, while none of the
  // unit's ports is open.
  void ForgetUnit(std::size_t unit);

  // One of a unit's inputs is being opened (again), while none of its
  // callbacks runs: a DAW's next writes begin its start-up refresh; a
  // surface holds none of its faders yet. User-interface thread.
  void InputOpening(std::size_t unit, bool fromDaw);

  // One short message from the DAW to a unit, already forwarded to its
  // surface: mirrored, then what it changed is spoken
  // (daw_announcements.cpp). Messages for a unit past the count are ignored.
  void AnnounceDawMessage(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // An LCD write from the DAW to a unit, already forwarded: stored in that
  // unit's mirror whatever its device byte, and with "Speak values the DAW
  // shows" the new text of a strip in use is spoken.
  void AnnounceLcdWrite(std::size_t unit, const std::uint8_t* message, std::uint32_t length);
  // The speech options in force from now on.
  void ApplySpeechOptions(const SpeechOptions& options);

  // One message from a unit's surface, in two steps around the routing's
  // sends: the verdict says what reaches the DAW (and what of the program's
  // own goes there first); the speaking follows what was sent. Only the
  // main unit's messages make the mode-switch gesture; the mode holds for
  // every unit.
  SurfaceVerdict JudgeSurfaceMessage(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void AnnounceSurfaceMessage(std::size_t unit, const SurfaceVerdict& verdict, std::uint8_t status,
                              std::uint8_t data1, std::uint8_t data2);

  // User-interface thread: complete MIDI messages, back to back, that give
  // the unit's surface back what the DAW last showed on it
  // (surface/mirror_restore.h). Nothing for a unit past the count.
  void AppendRestoreMessages(std::size_t unit, std::vector<std::uint8_t>& out) const;

 private:
  // What one unit has of its own. Its rings have one writer each: the
  // unit's DAW callback, and its surface's.
  struct Unit {
    SurfaceMirrors mirrors;
    std::atomic<std::uint8_t> stripsBefore{0};
    PacedEventRing fromSurface;
    PacedEventRing fromDaw;
    // The unit's faders held (bit n for fader n); its surface's callback
    // writes them.
    std::atomic<std::uint16_t> heldFaders{0};
    // How often the DAW's input opened, and the DAW callback's own record
    // of its start-up refresh and of the opening it belongs to.
    std::atomic<std::uint32_t> dawOpens{0};
    std::uint32_t baselineOpens = 0;
    StartupBaseline baseline;
  };

  const SurfaceMirrors& Mirrors(std::size_t unit) const { return units[unit].mirrors; }
  // The main unit's: the 7-segment displays, the master fader and the keys
  // outside the strips are its alone.
  const SurfaceMirrors& MainMirrors() const { return units[0].mirrors; }
  int StripsBefore(std::size_t unit) const { return units[unit].stripsBefore.load(std::memory_order_relaxed); }
  // Every unit, left to right by their strips (units placed alike in the
  // order of their numbers), in order's first unitCount cells.
  using UnitOrder = std::array<std::size_t, kMostUnits>;
  void UnitsInStripOrder(UnitOrder& order) const;

  // The user's label for a note, else its built-in name with the unit's
  // strip numbers.
  std::string ControlName(std::size_t unit, std::uint8_t note) const;
  // The LCD text of a unit's strip's column, 1 to 8.
  std::string ColumnText(std::size_t unit, int column) const;
  // The custom label of what the assignment display shows, or the empty
  // text.
  const std::string& AssignmentText() const;

  // Channel-strip summaries: the pressed strip button's name, then the
  // strips of its row on every unit whose LED is lit or flashing, by their
  // numbers across the units, said as one; and every lit button from flip
  // to the rude solo LED, each with its word.
  void SayStripSummary(std::size_t unit, std::uint8_t pressed, std::uint8_t first, const char* prefix) const;
  void SayLitButtons() const;

  // A message from the surface, before it is sent on: a fader move is
  // mirrored, and with "Speak values" a use of a strip's control is handed
  // to the pacing thread and opens the window of its answers.
  void NoteStripUse(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // The user's actions: each ends the DAW's start-up refresh, and a key
  // that reaches the DAW closes the window of a use's answers.
  void NoteUserAction(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                      bool forwarded);
  void OpenUseWindow(DWORD now);
  // From a unit's DAW callback: whether an LED change answers a use (with
  // "Speak values"), and whether a write belongs to the start-up refresh.
  bool AnswersUse() const;
  bool InStartupRefresh(std::size_t unit);
  void SayMode(bool idMode) const;
  // Whether a message from the surface reaches the DAW in ID mode.
  bool IdModeForwards(std::uint8_t status, std::uint8_t data1) const;
  void AnnounceIdMode(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void AnnounceActive(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // Speaks an LED change the DAW sent, for the LEDs whose changes are
  // spoken.
  void AnnounceLed(std::size_t unit, std::uint8_t note, LedState state);
  void SayAssignment() const;
  // The column text of a turned V-Pot's strip, cutting off what is said.
  void SayVPotColumn(std::size_t unit, std::uint8_t controller) const;
  // Carries out one row's reaction to a note from the surface.
  void React(std::size_t unit, Reaction reaction, const NoteReactions& row, std::uint8_t note);
  // "S M P T E " and "Beats " as their LEDs show, after what utterance holds.
  void AddTimeModeWords(Utterance& utterance) const;

  // A note from the surface whose words the pacing thread says instead, or
  // whose answer it awaits (announce/pacing_thread.cpp). True when the note
  // says nothing now.
  bool PacedInstead(std::size_t unit, std::uint8_t note, std::uint8_t velocity, bool idMode);
  bool SpeaksValues() const { return speakValues.load(std::memory_order_relaxed); }
  // From a unit's DAW callback: what a message changed, for the pacing
  // thread.
  void PostDawChange(std::size_t unit, DawChange change, std::uint8_t status, std::uint8_t data1);
  void PostLcdWrite(std::size_t unit, const std::uint8_t* message, std::uint32_t length);
  void PostFromDaw(std::size_t unit, PacedKind kind, int strip);
  void PostTextAnswer(std::size_t unit, int key);
  void PostFromSurface(std::size_t unit, PacedKind kind, int strip, std::uint8_t flag, DWORD at);
  void PostFromSurface(std::size_t unit, PacedKind kind, int strip, std::uint8_t flag) {
    PostFromSurface(unit, kind, strip, flag, GetTickCount());
  }
  // Whether the DAW's refresh after a bank key is being gathered into one
  // summary: its LED and assignment words are not said one by one.
  bool GatheringRefresh() const { return gatheringRefresh.load(std::memory_order_relaxed); }

  // The pacing thread.
  static DWORD WINAPI PacingThread(LPVOID announcer);
  void RunPacing();
  void TakeAllPacedEvents();
  bool PacedEventsPending() const;
  void TakePacedEvents(PacedEventRing& ring);
  void Paced(const PacedEvent& event);
  void SayDueValue(DWORD now);
  void SayValue(UsePacing::Say say);
  std::string ValueWords(int key) const;
  std::string AnsweredValue() const;
  std::string StripName(int key) const;
  void SayBankSummary();

  const std::size_t unitCount;
  std::unique_ptr<Unit[]> units;
  // The table in force is read once for each thing said.
  const CustomNames& names;
  SpeechOutput& speech;
  // Only the main unit's surface callback uses it.
  ModeSwitch modeSwitch;
  // The mode it is in, for the other units' callbacks.
  std::atomic<bool> idModeNow{false};
  // Set by the user-interface thread, read by the callbacks.
  std::atomic<bool> speakChangesOnly{false};
  std::atomic<bool> speakValues{false};

  Sleeper pacingWake;
  std::atomic<bool> pacingStops{false};
  HANDLE pacingThread = nullptr;
  // Set by the surfaces' callbacks, read by the DAW's: the key of the strip
  // whose answers are of interest (0 for none), and whether the refresh and
  // the timecode are. The pacing thread ends the last two.
  std::atomic<std::uint8_t> stripInUse{0};
  std::atomic<bool> gatheringRefresh{false};
  std::atomic<bool> awaitingTimecode{false};
  // The window of a use's answers (announce/value_pacing.h: UseWindow):
  // written by the surfaces' callbacks, read by the DAW's.
  std::atomic<bool> useWindowOpen{false};
  std::atomic<DWORD> useWindowAt{0};
  // The user's actions on any surface so far, for the start-up refreshes.
  std::atomic<std::uint32_t> userActions{0};

  // The pacing thread's own.
  UsePacing usePacing;
  QuietPacing refreshPacing{kRefreshQuietMs, kRefreshLongestMs, true};
  QuietPacing timecodePacing{kTimecodeQuietMs, kTimecodeLongestMs, false};
  std::string valueSaid;
  // The upper row as last said of the use's column (its name, or a value a
  // DAW shows there).
  std::string upperSaid;
  // The two rows of the use's column as the DAW's last answer in text left
  // them.
  std::string answeredRow;
  std::string answeredUpperRow;
  int assignmentAtBankKey = 0;
  bool timecodeInterrupts = false;
};
