// The pacing thread: what is said only once the DAW has answered, or has
// had its time to. The callbacks hand it events (announce/paced_events.h)
// and only it waits; announce/value_pacing.h decides when.
#include <windows.h>

#include <array>
#include <string>
#include <utility>

#include "announce/announcer.h"
#include "announce/bank_summary.h"
#include "announce/speech_subjects.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/lcd.h"
#include "surface/lcd_text.h"
#include "surface/mcu_protocol.h"
#include "surface/rings_faders.h"
#include "surface/surface_mirrors.h"

namespace {

// The master fader has no LCD column to name it; its touch note has no
// built-in name (one that existing set-ups' traces would have to follow).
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
constexpr bool IsVPotPush(std::uint8_t note) { return note >= kVPotPush1 && note <= kVPotPush8; }

DWORD Soonest(DWORD a, DWORD b) { return a < b ? a : b; }

}  // namespace

Announcer::Announcer(SurfaceMirrors& shown, const CustomNameTable& customNames, SpeechOutput& speechOutput)
    : mirrors(shown), names(customNames), speech(speechOutput) {
  pacingThread = CreateThread(nullptr, 0, PacingThread, this, 0, nullptr);
}

Announcer::Announcer(std::size_t unitCount, const CustomNameTable& customNames, SpeechOutput& speechOutput)
    : ownMirrors(new SurfaceMirrors()), mirrors(*ownMirrors), names(customNames), speech(speechOutput) {
  (void)unitCount;
  pacingThread = CreateThread(nullptr, 0, PacingThread, this, 0, nullptr);
}

void Announcer::AppendRestoreMessages(std::size_t unit, std::vector<std::uint8_t>& out) const {
  (void)unit;
  for (std::uint8_t note = 0; note < 0x80; ++note) {
    const LedState state = mirrors.Led(note);
    if (state == kLedOff) continue;
    out.insert(out.end(), {0x90, note, state});
  }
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

void Announcer::PostFromSurface(PacedKind kind, int strip, std::uint8_t flag) {
  PacedEvent event;
  event.kind = kind;
  event.strip = static_cast<std::uint8_t>(strip);
  event.flag = flag;
  event.at = GetTickCount();
  if (fromSurface.Add(event)) pacingWake.Wake();
}

void Announcer::PostFromDaw(PacedKind kind, int strip) {
  PacedEvent event;
  event.kind = kind;
  event.strip = static_cast<std::uint8_t>(strip);
  event.at = GetTickCount();
  if (fromDaw.Add(event)) pacingWake.Wake();
}

void Announcer::NoteStripUse(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const bool moved = mirrors.MirrorSurfaceMessage(status, data1, data2);
  if (!SpeaksValues()) return;
  int strip = 0;
  if (moved) {
    strip = FaderOf(status);
    PostFromSurface(PacedKind::FaderUse, strip, 0);
  } else if (status == kControlChange && data1 >= kVPot1 && data1 <= kVPot8) {
    strip = StripOf(data1, kVPot1);
    PostFromSurface(PacedKind::VPotUse, strip, 0);
  } else if (status == kNoteOn && IsVPotPush(data1) && data2 == kPressed) {
    strip = StripOf(data1, kVPotPush1);
    PostFromSurface(PacedKind::VPotUse, strip, 0);
  } else if (status == kNoteOn && IsFaderTouch(data1) && (data2 == kPressed || data2 == kReleased)) {
    strip = TouchedFader(data1);
    PostFromSurface(PacedKind::Touch, strip, data2 == kPressed);
  }
  if (strip != 0) stripInUse.store(static_cast<std::uint8_t>(strip), std::memory_order_relaxed);
}

bool Announcer::PacedInstead(std::uint8_t note, std::uint8_t velocity, bool idMode) {
  if (IsBankKey(note) && velocity == kPressed && speakChangesOnly.load(std::memory_order_relaxed)) {
    gatheringRefresh.store(true, std::memory_order_relaxed);
    PostFromSurface(PacedKind::BankKey, mirrors.AssignmentDigit(0), mirrors.AssignmentDigit(1));
    return false;  // the key's own name is said at once
  }
  if (!SpeaksValues()) return false;
  const bool transportKey = ((note == kRewind || note == kFastForward) && velocity == kReleased) ||
                            (idMode && note == kPlay && velocity == kPressed);
  if (transportKey) {
    awaitingTimecode.store(true, std::memory_order_relaxed);
    PostFromSurface(PacedKind::TransportKey, 0, !idMode);
    return true;
  }
  // In ID mode the strips' touches and pushes do not reach the DAW: they
  // say what they always say.
  if (idMode) return false;
  return IsFaderTouch(note) || IsVPotPush(note);
}

void Announcer::PostDawChange(DawChange change, std::uint8_t status, std::uint8_t data1) {
  const int inUse = stripInUse.load(std::memory_order_relaxed);
  switch (change) {
    case DawChange::Led:
    case DawChange::LedRepeated:
      if (GatheringRefresh()) PostFromDaw(PacedKind::RefreshWrite, 0);
      return;
    case DawChange::TimecodeDigit:
      if (awaitingTimecode.load(std::memory_order_relaxed)) PostFromDaw(PacedKind::TimecodeWrite, 0);
      return;
    case DawChange::Ring:
      if (SpeaksValues() && StripOf(data1, kRing1) == inUse) PostFromDaw(PacedKind::Ring, inUse);
      return;
    case DawChange::Fader:
      if (SpeaksValues() && FaderOf(status) == inUse) PostFromDaw(PacedKind::FaderPosition, inUse);
      return;
    case DawChange::AssignmentDigit:
    case DawChange::AssignmentDigitRepeated:
    case DawChange::Nothing:
      return;
  }
}

void Announcer::PostLcdWrite(const std::uint8_t* message, std::uint32_t length) {
  if (GatheringRefresh()) PostFromDaw(PacedKind::RefreshWrite, 0);
  const int inUse = stripInUse.load(std::memory_order_relaxed);
  if (SpeaksValues() && inUse != 0 && LcdWriteTouchesColumn(message, length, inUse)) {
    PostFromDaw(PacedKind::Text, inUse);
  }
}

// --- The thread ---------------------------------------------------------------

void Announcer::RunPacing() {
  for (;;) {
    TakePacedEvents(fromSurface);
    TakePacedEvents(fromDaw);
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
      speech.Say(mirrors.TimecodeText(), timecodeInterrupts);
    }
    const DWORD wait = Soonest(usePacing.Wait(now), Soonest(refreshPacing.Wait(now), timecodePacing.Wait(now)));
    pacingWake.SleepUpTo(wait, [this] {
      return fromSurface.Pending() || fromDaw.Pending() || pacingStops.load(std::memory_order_seq_cst);
    });
  }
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
      if (event.strip == kMasterFaderNumber) {
        usePacing.Answered(event.strip, UsePacing::Answer::FaderPosition, event.at);
      }
      return;
    case PacedKind::VPotUse: usePacing.Use(event.strip, UsePacing::Control::VPot, event.at); return;
    case PacedKind::Touch: usePacing.Touch(event.strip, event.flag != 0, event.at); return;
    case PacedKind::Text: usePacing.Answered(event.strip, UsePacing::Answer::Text, event.at); return;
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

std::string Announcer::ValueWords(int strip) const {
  if (usePacing.UsedControl() == UsePacing::Control::Fader) return FaderWords(mirrors.FaderPosition(strip));
  return RingWords(mirrors.Ring(strip));
}

std::string Announcer::StripName(int strip) const {
  if (strip == kMasterFaderNumber) {
    const std::string* label = names.ButtonLabel(kMasterFaderTouch);
    return label != nullptr ? *label : kMasterFaderName;
  }
  return Trimmed(SpokenLcdText(mirrors.ColumnRow(strip, 0)));
}

void Announcer::SayValue(UsePacing::Say say) {
  const int strip = usePacing.Strip();
  std::string text;
  switch (say) {
    case UsePacing::Say::Nothing: return;
    case UsePacing::Say::Column:
      text = mirrors.ColumnText(strip);
      valueSaid = Trimmed(SpokenLcdText(mirrors.ColumnRow(strip, 1)));
      break;
    case UsePacing::Say::NameAndValue: {
      valueSaid = ValueWords(strip);
      text = StripName(strip);
      if (!text.empty() && !valueSaid.empty()) text += ' ';
      text += valueSaid;
      break;
    }
    case UsePacing::Say::LowerRow:
    case UsePacing::Say::Value: {
      const std::string value =
          say == UsePacing::Say::Value ? ValueWords(strip) : Trimmed(SpokenLcdText(mirrors.ColumnRow(strip, 1)));
      // The value just said is not said again.
      if (value.empty() || value == valueSaid) return;
      valueSaid = value;
      text = value;
      break;
    }
  }
  if (text.empty()) return;
  speech.Say(Utterance(std::move(text)).Interrupting().About(ColumnSubject(strip)));
}

void Announcer::SayBankSummary() {
  std::array<std::string, kStrips> stripNames;
  std::array<std::uint8_t, kStrips> states{};
  for (int strip = 1; strip <= kStrips; ++strip) {
    const auto index = static_cast<std::size_t>(strip - 1);
    const auto offset = static_cast<std::uint8_t>(index);
    stripNames[index] = SpokenLcdText(mirrors.ColumnRow(strip, 0));
    if (mirrors.Led(kRecordArm1 + offset) == kLedLit) states[index] |= kStripArmed;
    if (mirrors.Led(kSolo1 + offset) == kLedLit) states[index] |= kStripSoloed;
    if (mirrors.Led(kMute1 + offset) == kLedLit) states[index] |= kStripMuted;
  }
  Utterance summary;
  if (mirrors.AssignmentKey() != assignmentAtBankKey) summary.Then(AssignmentText());
  summary.Then(BankSummaryText(stripNames, states));
  // Nothing to say is not said, whatever the reader.
  summary = summary.WithoutEmptyTexts();
  if (summary.Count() != 0) speech.Say(std::move(summary));
}
