#include "announce/value_pacing.h"

namespace {

// Milliseconds from now until moment, 0 once it has come (ticks wrap).
DWORD Until(DWORD moment, DWORD now) {
  const LONG left = static_cast<LONG>(moment - now);
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

DWORD Earlier(DWORD a, DWORD b, DWORD now) { return Until(a, now) < Until(b, now) ? a : b; }

}  // namespace

bool UsePacing::SameUse(int usedStrip, Control usedControl, DWORD now) const {
  if (strip != usedStrip || control != usedControl) return false;
  return held || now - lastUseAt < kSameUseMs;
}

void UsePacing::Use(int usedStrip, Control usedControl, DWORD now) {
  if (!SameUse(usedStrip, usedControl, now)) {
    strip = usedStrip;
    control = usedControl;
    held = false;
    released = false;
    startedAt = now;
    firstSaid = false;
    textSeen = false;
    positionSeen = false;
    pending = false;
  }
  lastUseAt = now;
}

void UsePacing::Touch(int touchedStrip, bool isHeld, DWORD now) {
  if (isHeld) {
    Use(touchedStrip, Control::Fader, now);
    held = true;
    released = false;
    return;
  }
  // The release of a fader that is not the one in use changes nothing.
  if (touchedStrip != strip || control != Control::Fader) return;
  held = false;
  released = true;
  releasedAt = now;
  lastUseAt = now;
}

bool UsePacing::Answers(Answer answer) const {
  switch (answer) {
    case Answer::Text: return true;
    case Answer::FaderPosition: return control == Control::Fader;
    case Answer::Ring: return control == Control::VPot;
  }
  return false;
}

bool UsePacing::Answered(int answeredStrip, Answer answer, DWORD now) {
  if (strip == 0 || answeredStrip != strip || !Answers(answer)) return false;
  // Sent before the use, or long after it: not its answer.
  if (static_cast<LONG>(now - startedAt) < 0) return false;
  if (!held && now - lastUseAt > kAnswerWindowMs) return false;
  // The DAW's answer to the release; what it sent in the release's tick was
  // sent before it, as the callbacks stop handing on answers at the release.
  if (released && static_cast<LONG>(now - releasedAt) > 0) return false;
  if (answer == Answer::Text) {
    textSeen = true;
    noTextUses = 0;
  } else {
    positionSeen = true;
  }
  if (firstSaid) {
    pending = true;
    lastAnswerAt = now;
  }
  return true;
}

UsePacing::Say UsePacing::SayFirst(Say say, DWORD now) {
  firstSaid = true;
  lastSaidAt = now;
  if (!textSeen && positionSeen && noTextUses < kUsesToLearnNoText) ++noTextUses;
  return say;
}

UsePacing::Say UsePacing::Due(DWORD now) {
  if (strip == 0) return Say::Nothing;
  if (!firstSaid) {
    if (textSeen) return SayFirst(Say::Column, now);
    if (positionSeen && LearnedNoText()) return SayFirst(Say::NameAndValue, now);
    if (now - startedAt >= kAnswerWaitMs) return SayFirst(Say::NameAndValue, now);
    return Say::Nothing;
  }
  if (!pending) return Say::Nothing;
  if (now - lastSaidAt < kValueSpacingMs && now - lastAnswerAt < kSettleMs) return Say::Nothing;
  pending = false;
  lastSaidAt = now;
  return textSeen ? Say::LowerRow : Say::Value;
}

DWORD UsePacing::Wait(DWORD now) const {
  if (strip == 0) return INFINITE;
  if (!firstSaid) {
    if (textSeen || (positionSeen && LearnedNoText())) return 0;
    return Until(startedAt + kAnswerWaitMs, now);
  }
  if (!pending) return INFINITE;
  return Until(Earlier(lastSaidAt + kValueSpacingMs, lastAnswerAt + kSettleMs, now), now);
}

void QuietPacing::Key(DWORD now) {
  open = true;
  written = false;
  keyAt = now;
  lastWriteAt = now;
}

void QuietPacing::Wrote(DWORD now) {
  if (!open || static_cast<LONG>(now - keyAt) < 0) return;
  written = true;
  lastWriteAt = now;
}

DWORD QuietPacing::DueAt() const {
  if (writeNeeded && !written) return keyAt + longestMs;
  return Earlier(lastWriteAt + quietMs, keyAt + longestMs, lastWriteAt);
}

QuietPacing::Due QuietPacing::Check(DWORD now) {
  if (!open || Until(DueAt(), now) > 0) return Due::Nothing;
  open = false;
  return writeNeeded && !written ? Due::GivenUp : Due::Done;
}

DWORD QuietPacing::Wait(DWORD now) const { return open ? Until(DueAt(), now) : INFINITE; }

bool InsideUseWindow(const UseWindow& window, DWORD now) {
  if (!window.open) return false;
  // A use's moment is taken before the DAW hears of it.
  return window.held || now - window.lastUseAt <= UsePacing::kAnswerWindowMs;
}

bool StartupBaseline::Takes(DWORD now, std::uint32_t userActions) {
  switch (state) {
    case State::Waiting:
      state = State::Refreshing;
      beganAt = now;
      lastWriteAt = now;
      actionsAtBegin = userActions;
      return true;
    case State::Refreshing:
      if (userActions != actionsAtBegin || now - lastWriteAt >= kQuietMs || now - beganAt >= kLongestMs) {
        state = State::Over;
        return false;
      }
      lastWriteAt = now;
      return true;
    case State::Over: return false;
  }
  return false;
}
