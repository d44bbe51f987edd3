// The pacing thread: what is said only once the DAW has answered, or has
// had its time to. The callbacks hand it events (announce/paced_events.h)
// and only it waits; announce/value_pacing.h decides when.
#include <windows.h>

#include <array>
#include <string>
#include <utility>

#include "announce/announcer.h"
#include "announce/bank_summary.h"
#include "announce/reactions.h"
#include "announce/speech_subjects.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/lcd.h"
#include "surface/lcd_text.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"
#include "surface/rings_faders.h"
#include "surface/surface_mirrors.h"
#include "surface/unit_kinds.h"

namespace {

// The master fader has no LCD column to name it, and its touch note's
// built-in name (" unknown 112") tells nothing: the user's label for that
// note is said, else this.
constexpr const char* kMasterFaderName = "Master fader";

// How long the destructor lets the pacing thread finish.
constexpr DWORD kPacingStopWaitMs = 1000;

constexpr bool IsBankKey(std::uint8_t note) { return note >= kBankLeft && note <= kChannelRight; }
constexpr bool IsFaderTouch(std::uint8_t note) {
  return (note >= kFaderTouch1 && note <= kFaderTouch8) || note == kMasterFaderTouch;
}
constexpr int TouchedFader(std::uint8_t note) {
  return note == kMasterFaderTouch ? kMasterFaderNumber : StripOf(note, kFaderTouch1);
}
// A unit without a master fader sends none that could be in use.
constexpr bool IsStripFader(std::size_t unit, int fader) {
  return fader != 0 && (KindOfUnit(unit).masterFader || fader != kMasterFaderNumber);
}
constexpr bool IsVPotPush(std::uint8_t note) { return note >= kVPotPush1 && note <= kVPotPush8; }

DWORD Soonest(DWORD a, DWORD b) { return a < b ? a : b; }

// A row's bytes as the LCD mirror gives them: positions holding 0 are empty.
std::string RowText(const std::array<std::uint8_t, kPacedRowLength>& row) {
  std::string text;
  for (std::uint8_t character : row) {
    if (character != 0) text += static_cast<char>(character);
  }
  return text;
}

std::size_t KeptUnitCount(std::size_t count) {
  if (count == 0) return 1;
  return count > Announcer::kMostUnits ? Announcer::kMostUnits : count;
}

}  // namespace

Announcer::Announcer(std::size_t count, const CustomNames& customNames, SpeechOutput& speechOutput)
    : unitCount(KeptUnitCount(count)), units(new Unit[unitCount]), names(customNames), speech(speechOutput) {
  for (std::size_t unit = 0; unit < unitCount; ++unit) {
    PlaceUnit(unit, static_cast<std::uint8_t>(unit * kStrips));
  }
  pacingThread = CreateThread(nullptr, 0, PacingThread, this, 0, nullptr);
}

Announcer::~Announcer() {
  pacingStops.store(true, std::memory_order_seq_cst);
  pacingWake.WakeAlways();
  if (pacingThread == nullptr) return;
  // A thread still busy then (a speech call that hangs) is left to the end
  // of the process.
  if (WaitForSingleObject(pacingThread, kPacingStopWaitMs) == WAIT_OBJECT_0) CloseHandle(pacingThread);
}

DWORD WINAPI Announcer::PacingThread(LPVOID announcer) {
  static_cast<Announcer*>(announcer)->RunPacing();
  return 0;
}

// --- From the callbacks -----------------------------------------------------

void Announcer::PostFromSurface(std::size_t unit, PacedKind kind, int strip, std::uint8_t flag, DWORD at) {
  PacedEvent event;
  event.kind = kind;
  event.strip = static_cast<std::uint8_t>(strip);
  event.flag = flag;
  event.at = at;
  if (units[unit].fromSurface.Add(event)) pacingWake.Wake();
}

void Announcer::PostFromDaw(std::size_t unit, PacedKind kind, int strip) {
  PacedEvent event;
  event.kind = kind;
  event.strip = static_cast<std::uint8_t>(strip);
  event.at = GetTickCount();
  if (units[unit].fromDaw.Add(event)) pacingWake.Wake();
}

// The DAW's text for the strip in use travels with its event: the DAW may
// write something else there before the pacing thread says it.
void Announcer::PostTextAnswer(std::size_t unit, int key) {
  static_assert(kPacedRowLength == kLcdColumnWidth, "a Text event carries one column's row");
  PacedEvent event;
  event.kind = PacedKind::Text;
  event.strip = static_cast<std::uint8_t>(key);
  event.at = GetTickCount();
  const std::size_t upper = static_cast<std::size_t>(StripOfKey(key) - 1) * kLcdColumnWidth;
  const std::size_t lower = kLcdRowLength + upper;
  for (std::size_t i = 0; i < kPacedRowLength; ++i) {
    event.row[i] = units[unit].mirrors.LcdPosition(lower + i);
    event.upperRow[i] = units[unit].mirrors.LcdPosition(upper + i);
  }
  if (units[unit].fromDaw.Add(event)) pacingWake.Wake();
}

void Announcer::NoteUserAction(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                               bool forwarded) {
  const bool press = status == kNoteOn && data2 == kPressed;
  if (status == kNoteOn && IsFaderTouch(data1) && (press || data2 == kReleased)) {
    // Only this unit's surface callback writes its faders' bits.
    std::atomic<std::uint16_t>& held = units[unit].heldFaders;
    const auto bit = static_cast<std::uint16_t>(1u << TouchedFader(data1));
    const std::uint16_t was = held.load(std::memory_order_relaxed);
    held.store(static_cast<std::uint16_t>(press ? was | bit : was & ~bit), std::memory_order_relaxed);
  }
  const bool turn = status == kControlChange && (IsVPot(data1) || data1 == kJogWheel);
  if (press || turn) userActions.fetch_add(1, std::memory_order_relaxed);
  // A key's own answer follows: the DAW's LED changes are no longer a use's.
  if (press && forwarded && !IsFaderTouch(data1) && !IsVPotPush(data1)) {
    useWindowOpen.store(false, std::memory_order_relaxed);
  }
}

void Announcer::OpenUseWindow(DWORD now) {
  useWindowAt.store(now, std::memory_order_relaxed);
  useWindowOpen.store(true, std::memory_order_release);
}

bool Announcer::AnswersUse() const {
  if (!SpeaksValues()) return false;
  UseWindow window;
  window.open = useWindowOpen.load(std::memory_order_acquire);
  if (!window.open) return false;
  window.lastUseAt = useWindowAt.load(std::memory_order_relaxed);
  for (std::size_t unit = 0; unit < unitCount; ++unit) {
    if (units[unit].heldFaders.load(std::memory_order_relaxed) != 0) window.held = true;
  }
  return InsideUseWindow(window, GetTickCount());
}

// The DAW callback's own record; the user-interface thread only counts the
// openings.
bool Announcer::InStartupRefresh(std::size_t unit) {
  Unit& owner = units[unit];
  const std::uint32_t opens = owner.dawOpens.load(std::memory_order_acquire);
  if (opens != owner.baselineOpens) {
    owner.baselineOpens = opens;
    owner.baseline.Restart();
  }
  // Past the refresh, as nearly every DAW write is, no clock is read.
  if (owner.baseline.Over()) return false;
  return owner.baseline.Takes(GetTickCount(), userActions.load(std::memory_order_relaxed));
}

void Announcer::InputOpening(std::size_t unit, bool fromDaw) {
  if (unit >= unitCount) return;
  if (fromDaw) {
    units[unit].dawOpens.fetch_add(1, std::memory_order_release);
  } else {
    units[unit].heldFaders.store(0, std::memory_order_relaxed);
  }
}

void Announcer::NoteStripUse(std::size_t unit, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const bool moved = units[unit].mirrors.MirrorSurfaceMessage(status, data1, data2);
  if (!SpeaksValues()) return;
  int strip = 0;
  PacedKind kind = PacedKind::FaderUse;
  std::uint8_t flag = 0;
  if (moved) {
    strip = FaderOf(status);
  } else if (status == kControlChange && data1 >= kVPot1 && data1 <= kVPot8) {
    strip = StripOf(data1, kVPot1);
    kind = PacedKind::VPotUse;
  } else if (status == kNoteOn && IsVPotPush(data1) && data2 == kPressed) {
    strip = StripOf(data1, kVPotPush1);
    kind = PacedKind::VPotUse;
  } else if (status == kNoteOn && IsFaderTouch(data1) && (data2 == kPressed || data2 == kReleased)) {
    strip = TouchedFader(data1);
    kind = PacedKind::Touch;
    flag = data2 == kPressed;
  }
  if (!IsStripFader(unit, strip)) return;
  const int key = StripKey(unit, strip);
  const DWORD now = GetTickCount();
  OpenUseWindow(now);
  PostFromSurface(unit, kind, key, flag, now);
  if (kind == PacedKind::Touch && flag == 0) {
    // The release ends the use: the DAW's answers to it are not the
    // fader's, unless another strip is in use by now.
    auto released = static_cast<std::uint8_t>(key);
    stripInUse.compare_exchange_strong(released, 0, std::memory_order_relaxed);
    return;
  }
  stripInUse.store(static_cast<std::uint8_t>(key), std::memory_order_relaxed);
}

// The bank keys, the transport keys and the assignment display are the
// main unit's; an extender's keys of the same notes act as they do.
bool Announcer::PacedInstead(std::size_t unit, std::uint8_t note, std::uint8_t velocity, bool idMode) {
  if (IsBankKey(note) && velocity == kPressed && speakChangesOnly.load(std::memory_order_relaxed)) {
    gatheringRefresh.store(true, std::memory_order_relaxed);
    PostFromSurface(unit, PacedKind::BankKey, MainMirrors().AssignmentDigit(0), MainMirrors().AssignmentDigit(1));
    return false;  // the key's own name is said at once
  }
  if (!SpeaksValues()) return false;
  const bool transportKey = ((note == kRewind || note == kFastForward) && velocity == kReleased) ||
                            (idMode && note == kPlay && velocity == kPressed);
  if (transportKey) {
    awaitingTimecode.store(true, std::memory_order_relaxed);
    PostFromSurface(unit, PacedKind::TransportKey, 0, !idMode);
    return true;
  }
  // In ID mode the strips' touches and pushes do not reach the DAW: they
  // say what they always say.
  if (idMode) return false;
  return (IsFaderTouch(note) && IsStripFader(unit, TouchedFader(note))) || IsVPotPush(note);
}

void Announcer::PostDawChange(std::size_t unit, DawChange change, std::uint8_t status, std::uint8_t data1) {
  const int inUse = stripInUse.load(std::memory_order_relaxed);
  switch (change) {
    case DawChange::Led:
    case DawChange::LedRepeated:
      if (GatheringRefresh()) PostFromDaw(unit, PacedKind::RefreshWrite, 0);
      return;
    case DawChange::TimecodeDigit:
      if (KindOfUnit(unit).timecodeDisplay && awaitingTimecode.load(std::memory_order_relaxed)) {
        PostFromDaw(unit, PacedKind::TimecodeWrite, 0);
      }
      return;
    case DawChange::Ring:
      if (SpeaksValues() && StripKey(unit, StripOf(data1, kRing1)) == inUse) {
        PostFromDaw(unit, PacedKind::Ring, inUse);
      }
      return;
    case DawChange::Fader:
      if (SpeaksValues() && IsStripFader(unit, FaderOf(status)) && StripKey(unit, FaderOf(status)) == inUse) {
        PostFromDaw(unit, PacedKind::FaderPosition, inUse);
      }
      return;
    case DawChange::AssignmentDigit:
    case DawChange::AssignmentDigitRepeated:
    case DawChange::Nothing:
      return;
  }
}

void Announcer::PostLcdWrite(std::size_t unit, const std::uint8_t* message, std::uint32_t length) {
  if (GatheringRefresh()) PostFromDaw(unit, PacedKind::RefreshWrite, 0);
  const int inUse = stripInUse.load(std::memory_order_relaxed);
  if (SpeaksValues() && inUse != 0 && UnitOfKey(inUse) == unit &&
      LcdWriteTouchesColumn(message, length, StripOfKey(inUse))) {
    PostTextAnswer(unit, inUse);
  }
}

// --- The thread ---------------------------------------------------------------

void Announcer::RunPacing() {
  for (;;) {
    TakeAllPacedEvents();
    if (pacingStops.load(std::memory_order_seq_cst)) return;
    const DWORD now = GetTickCount();
    SayDueValue(now);
    switch (refreshPacing.Check(now)) {
      case QuietPacing::Due::Done: SayBankSummary(); [[fallthrough]];
      case QuietPacing::Due::GivenUp: gatheringRefresh.store(false, std::memory_order_relaxed); break;
      case QuietPacing::Due::Nothing: break;
    }
    if (timecodePacing.Check(now) != QuietPacing::Due::Nothing) {
      awaitingTimecode.store(false, std::memory_order_relaxed);
      speech.Say(MainMirrors().TimecodeText(), timecodeInterrupts);
    }
    const DWORD wait = Soonest(usePacing.Wait(now), Soonest(refreshPacing.Wait(now), timecodePacing.Wait(now)));
    pacingWake.SleepUpTo(wait, [this] { return PacedEventsPending() || pacingStops.load(std::memory_order_seq_cst); });
  }
}

// The uses of every unit before the DAW's answers, as each answer follows
// its use.
void Announcer::TakeAllPacedEvents() {
  for (std::size_t unit = 0; unit < unitCount; ++unit) TakePacedEvents(units[unit].fromSurface);
  for (std::size_t unit = 0; unit < unitCount; ++unit) TakePacedEvents(units[unit].fromDaw);
}

bool Announcer::PacedEventsPending() const {
  for (std::size_t unit = 0; unit < unitCount; ++unit) {
    if (units[unit].fromSurface.Pending() || units[unit].fromDaw.Pending()) return true;
  }
  return false;
}

void Announcer::TakePacedEvents(PacedEventRing& ring) {
  PacedEvent event;
  while (ring.Take(&event)) Paced(event);
}

void Announcer::Paced(const PacedEvent& event) {
  switch (event.kind) {
    case PacedKind::FaderUse:
      usePacing.Use(event.strip, UsePacing::Control::Fader, event.at);
      // The master fader has no column for the DAW to answer in, and not
      // every DAW echoes it: the user's own move is its newest position.
      if (event.strip == StripKey(0, kMasterFaderNumber)) {
        usePacing.Answered(event.strip, UsePacing::Answer::FaderPosition, event.at);
      }
      return;
    case PacedKind::VPotUse: usePacing.Use(event.strip, UsePacing::Control::VPot, event.at); return;
    case PacedKind::Touch: usePacing.Touch(event.strip, event.flag != 0, event.at); return;
    case PacedKind::Text:
      if (usePacing.Answered(event.strip, UsePacing::Answer::Text, event.at)) {
        answeredRow = RowText(event.row);
        answeredUpperRow = RowText(event.upperRow);
      }
      return;
    case PacedKind::FaderPosition:
      usePacing.Answered(event.strip, UsePacing::Answer::FaderPosition, event.at);
      return;
    case PacedKind::Ring: usePacing.Answered(event.strip, UsePacing::Answer::Ring, event.at); return;
    case PacedKind::BankKey:
      assignmentAtBankKey = 256 * (event.strip + 1) + (event.flag + 1);
      refreshPacing.Key(event.at);
      return;
    case PacedKind::RefreshWrite: refreshPacing.Wrote(event.at); return;
    case PacedKind::TransportKey:
      timecodeInterrupts = event.flag != 0;
      timecodePacing.Key(event.at);
      return;
    case PacedKind::TimecodeWrite: timecodePacing.Wrote(event.at); return;
  }
}

void Announcer::SayDueValue(DWORD now) { SayValue(usePacing.Due(now)); }

// A position the DAW never set and the user never moved is not known: it
// has no words, so the strip's name is said alone.
std::string Announcer::ValueWords(int key) const {
  const SurfaceMirrors& shown = Mirrors(UnitOfKey(key));
  const int strip = StripOfKey(key);
  if (usePacing.UsedControl() == UsePacing::Control::Fader) {
    return shown.FaderWritten(strip) ? FaderWords(shown.FaderPosition(strip)) : std::string();
  }
  return shown.RingWritten(strip) ? RingWords(shown.Ring(strip)) : std::string();
}

std::string Announcer::AnsweredValue() const { return Trimmed(SpokenLcdText(answeredRow)); }

std::string Announcer::StripName(int key) const {
  if (key == StripKey(0, kMasterFaderNumber)) {
    const std::string* label = names.Current().ButtonLabel(kMasterFaderTouch);
    return label != nullptr ? *label : kMasterFaderName;
  }
  return Trimmed(SpokenLcdText(Mirrors(UnitOfKey(key)).ColumnRow(StripOfKey(key), 0)));
}

void Announcer::SayValue(UsePacing::Say say) {
  const int key = usePacing.Strip();
  const std::size_t unit = UnitOfKey(key);
  const int strip = StripOfKey(key);
  std::string text;
  switch (say) {
    case UsePacing::Say::Nothing: return;
    case UsePacing::Say::Column:
      valueSaid = AnsweredValue();
      upperSaid = Trimmed(SpokenLcdText(Mirrors(unit).ColumnRow(strip, 0)));
      text = ' ' + SpokenLcdText(Mirrors(unit).ColumnRow(strip, 0)) + ' ' + SpokenLcdText(answeredRow);
      break;
    case UsePacing::Say::NameAndValue: {
      valueSaid = ValueWords(key);
      upperSaid = StripName(key);
      text = StripName(key);
      if (!text.empty() && !valueSaid.empty()) text += ' ';
      text += valueSaid;
      break;
    }
    case UsePacing::Say::LowerRow:
      if (AnsweredValue() == valueSaid) {
        // A DAW that shows the turned value in the upper row leaves the
        // lower one as it was.
        const std::string upper = Trimmed(SpokenLcdText(answeredUpperRow));
        if (upper.empty() || upper == upperSaid) return;
        upperSaid = upper;
        text = upper;
        break;
      }
      [[fallthrough]];
    case UsePacing::Say::Value: {
      const std::string value = say == UsePacing::Say::Value ? ValueWords(key) : AnsweredValue();
      // The value just said is not said again.
      if (value.empty() || value == valueSaid) return;
      valueSaid = value;
      text = value;
      break;
    }
  }
  if (text.empty()) return;
  speech.Say(Utterance(std::move(text)).Interrupting().About(ColumnSubject(unit, strip)));
}

// Every unit's strips, left to right.
void Announcer::SayBankSummary() {
  UnitOrder order{};
  UnitsInStripOrder(order);
  BankSummary strips;
  for (std::size_t i = 0; i < unitCount; ++i) {
    const SurfaceMirrors& shown = Mirrors(order[i]);
    for (int strip = 1; strip <= kStrips; ++strip) {
      const auto offset = static_cast<std::uint8_t>(strip - 1);
      std::uint8_t state = 0;
      if (LedOn(shown.Led(kRecordArm1 + offset))) state |= kStripArmed;
      if (LedOn(shown.Led(kSolo1 + offset))) state |= kStripSoloed;
      if (LedOn(shown.Led(kMute1 + offset))) state |= kStripMuted;
      strips.Add(SpokenLcdText(shown.ColumnRow(strip, 0)), state);
    }
  }
  Utterance summary;
  if (MainMirrors().AssignmentKey() != assignmentAtBankKey) summary.Then(AssignmentText());
  summary.Then(strips.Text());
  // Nothing to say is not said, whatever the reader.
  summary = summary.WithoutEmptyTexts();
  if (summary.Count() != 0) speech.Say(std::move(summary));
}
