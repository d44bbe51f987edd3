// When the values of the strip in use, a bank change's summary and the
// timecode after a transport key are spoken: waits, spacing and quiet
// spells; and which of the DAW's LED messages are not news (what it does in
// answer to a use of a strip's control, and its start-up refresh). Plain
// state fed with each event's GetTickCount moment and asked what has fallen
// due; the pacing thread (announce/pacing_thread.cpp) owns the pacings and
// says what they decide, the DAW's callbacks ask the other two.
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
//
// Letting go of the fader ends its use: what the DAW sends after the
// release (the label or the other parameter it puts back) is not the
// fader's value, so the last value said is the last one the DAW showed
// while the fader was held, or its mirrored position.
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
  // A fader's touch sensor; a touch is a use as well, the release of the
  // fader in use ends it.
  void Touch(int strip, bool held, DWORD now);
  // True when the answer counts as the use's.
  bool Answered(int strip, Answer answer, DWORD now);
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
  bool released = false;
  DWORD releasedAt = 0;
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

// The LED changes the DAW sends while it answers a use of a strip's
// control: the select LEDs of the track a touch selects, the mode keys'
// LEDs of a mode held while touching. They are not said on their own; the
// mirror keeps them. The window opens with the use and lasts while a fader
// is held and kAnswerWindowMs after the use's last message (its release
// included); a key pressed meanwhile closes it, as its own answer follows.
struct UseWindow {
  bool open = false;
  bool held = false;
  DWORD lastUseAt = 0;
};
bool InsideUseWindow(const UseWindow& window, DWORD now);

// The DAW's start-up refresh: from its first message after its port opens
// it writes every LED and the display, often all off first and its real
// state a little later (up to a second or so). With "Speak only changes"
// none of that is news. The refresh is taken to last while the DAW's writes
// follow each other less than kQuietMs apart, at the longest kLongestMs
// from its first message, and it ends at the user's first action on the
// surface: what answers the user is spoken.
class StartupBaseline {
 public:
  static constexpr DWORD kQuietMs = 2000;
  static constexpr DWORD kLongestMs = 10000;

  // The DAW's port opened (again): its next write begins a refresh.
  void Restart() { state = State::Waiting; }
  // One write of the surface's state from the DAW; userActions counts the
  // user's actions so far. True while the write is part of the refresh.
  bool Takes(DWORD now, std::uint32_t userActions);
  // The refresh has ended: no write takes part in it until the next Restart.
  bool Over() const { return state == State::Over; }

 private:
  enum class State : std::uint8_t { Waiting, Refreshing, Over };
  State state = State::Waiting;
  DWORD beganAt = 0;
  DWORD lastWriteAt = 0;
  std::uint32_t actionsAtBegin = 0;
};
