// When the values of the strip in use, a bank change's summary and the
// timecode after a transport key are spoken: waits, spacing and quiet
// spells. Plain state fed with each event's GetTickCount moment and asked
// what has fallen due; the pacing thread (announce/pacing_thread.cpp) owns
// one of each and says what they decide.
#pragma once

#include <windows.h>

#include <cstdint>

// The newest value of the strip in the user's hand, said once.
//
// A use (a touch, turn, push or move) waits up to kAnswerWaitMs for the
// DAW's answer about that strip: text written to its column wins, else the
// strip's name and mirrored value are said. While the same use goes on,
// further answers say only the value, at most one every kValueSpacingMs
// while it keeps changing, and the final one once the answers have stopped
// for kSettleMs. Only what the DAW sends after the use answers it.
class UsePacing {
 public:
  static constexpr DWORD kAnswerWaitMs = 80;
  // Uses of the same control closer than this are one use, as is a fader
  // held all along.
  static constexpr DWORD kSameUseMs = 1000;
  // What the DAW sends this long after the last use no longer answers it
  // (a DAW that shows the value for a while and then puts its label back).
  static constexpr DWORD kAnswerWindowMs = 300;
  static constexpr DWORD kValueSpacingMs = 250;
  static constexpr DWORD kSettleMs = 40;
  // After this many uses answered with positions and never with text, the
  // first position is taken as the answer without waiting for text.
  static constexpr int kUsesToLearnNoText = 3;

  enum class Control : std::uint8_t { Fader, VPot };
  enum class Answer : std::uint8_t { Text, FaderPosition, Ring };
  enum class Say : std::uint8_t {
    Nothing,
    Column,        // the column's text, name and value as the DAW wrote them
    NameAndValue,  // the strip's name and its mirrored value
    LowerRow,      // the column's lower row only
    Value,         // the mirrored value only
  };

  // strip: the strip's key (announce/paced_events.h), which tells the
  // units' strips and the master fader apart.
  void Use(int strip, Control control, DWORD now);
  // A fader's touch sensor; a touch is a use as well.
  void Touch(int strip, bool held, DWORD now);
  void Answered(int strip, Answer answer, DWORD now);
  // What falls due at now; each decision is handed out once.
  Say Due(DWORD now);
  // Milliseconds until Due has something to say, INFINITE when nothing waits.
  DWORD Wait(DWORD now) const;
  // The strip in use (0 for none) and its control.
  int Strip() const { return strip; }
  Control UsedControl() const { return control; }
  bool LearnedNoText() const { return noTextUses >= kUsesToLearnNoText; }

 private:
  bool SameUse(int usedStrip, Control usedControl, DWORD now) const;
  bool Answers(Answer answer) const;
  Say SayFirst(Say say, DWORD now);

  int strip = 0;  // 0: no use under way
  Control control = Control::Fader;
  bool held = false;
  DWORD startedAt = 0;
  DWORD lastUseAt = 0;
  bool firstSaid = false;
  bool textSeen = false;
  bool positionSeen = false;
  bool pending = false;
  DWORD lastAnswerAt = 0;
  DWORD lastSaidAt = 0;
  int noTextUses = 0;
};

// A spell of the DAW's writes after a key, judged done once they have
// stopped for quietMs, and at the latest longestMs after the key. With
// needsWrite, a key no write followed is given up at longestMs.
class QuietPacing {
 public:
  QuietPacing(DWORD quiet, DWORD longest, bool needsWrite)
      : quietMs(quiet), longestMs(longest), writeNeeded(needsWrite) {}

  enum class Due : std::uint8_t { Nothing, Done, GivenUp };

  void Key(DWORD now);
  void Wrote(DWORD now);
  Due Check(DWORD now);
  DWORD Wait(DWORD now) const;
  bool Open() const { return open; }

 private:
  DWORD DueAt() const;

  DWORD quietMs;
  DWORD longestMs;
  bool writeNeeded;
  bool open = false;
  bool written = false;
  DWORD keyAt = 0;
  DWORD lastWriteAt = 0;
};
