#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "announce/bank_summary.h"
#include "announce/value_pacing.h"
#include "surface/mcu_protocol.h"

namespace {

using Say = UsePacing::Say;
using Control = UsePacing::Control;
using Answer = UsePacing::Answer;

// One thing that happens to the pacing, at a millisecond of the case.
struct Event {
  DWORD at;
  enum Kind { Use, Touch, Release, Answered } kind;
  int strip;
  Control control;
  Answer answer;
};
Event UseAt(DWORD at, Control control, int strip = 1) { return {at, Event::Use, strip, control, Answer::Text}; }
Event TouchAt(DWORD at, int strip = 1) { return {at, Event::Touch, strip, Control::Fader, Answer::Text}; }
Event ReleaseAt(DWORD at, int strip = 1) { return {at, Event::Release, strip, Control::Fader, Answer::Text}; }
Event AnswerAt(DWORD at, Answer answer, int strip = 1) { return {at, Event::Answered, strip, Control::Fader, answer}; }
// The same every period from first to last.
std::vector<Event> Every(DWORD first, DWORD last, DWORD period, Event (*make)(DWORD, Answer, int), Answer answer) {
  std::vector<Event> events;
  for (DWORD at = first; at <= last; at += period) events.push_back(make(at, answer, 1));
  return events;
}
std::vector<Event> UsesEvery(DWORD first, DWORD last, DWORD period, Control control) {
  std::vector<Event> events;
  for (DWORD at = first; at <= last; at += period) events.push_back(UseAt(at, control));
  return events;
}
std::vector<Event> Join(std::vector<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using Said = std::vector<std::pair<DWORD, Say>>;

// Runs the events millisecond by millisecond from a tick near the wrap, as
// the pacing thread would: events first, then what is due. Whatever falls
// due must be what Wait promised, or the thread would sleep through it or
// spin.
Said Pace(UsePacing& pacing, const std::vector<Event>& events, DWORD from = 0, DWORD to = 2000) {
  constexpr DWORD kBase = 0xFFFFFF00;  // ticks wrap in the middle of the case
  Said said;
  for (DWORD t = from; t <= to; ++t) {
    for (const Event& e : events) {
      if (e.at != t) continue;
      switch (e.kind) {
        case Event::Use: pacing.Use(e.strip, e.control, kBase + t); break;
        case Event::Touch: pacing.Touch(e.strip, true, kBase + t); break;
        case Event::Release: pacing.Touch(e.strip, false, kBase + t); break;
        case Event::Answered: pacing.Answered(e.strip, e.answer, kBase + t); break;
      }
    }
    const bool promised = pacing.Wait(kBase + t) == 0;
    const Say say = pacing.Due(kBase + t);
    EXPECT_EQ(promised, say != Say::Nothing) << "at " << t;
    if (say != Say::Nothing) said.emplace_back(t, say);
  }
  return said;
}

// The two kinds of DAW: one answers in text 10 ms after each use (and on
// its 10 ms tick while a fader moves), one only with positions on its
// 33 ms tick.
TEST(UsePacingTest, EachUseSaysItsNewestValueOnceAndTheFinalValueSoon) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    Said said;
  };
  const Case cases[] = {
      {"text DAW, 420 ms fader move",
       Join({{TouchAt(0)}, UsesEvery(0, 420, 10, Control::Fader), Every(10, 430, 20, AnswerAt, Answer::Text)}),
       {{10, Say::Column}, {260, Say::LowerRow}, {470, Say::LowerRow}}},
      {"position DAW, 420 ms fader move",
       Join({{TouchAt(0)}, UsesEvery(0, 420, 10, Control::Fader),
             Every(33, 429, 33, AnswerAt, Answer::FaderPosition)}),
       {{80, Say::NameAndValue}, {330, Say::Value}, {469, Say::Value}}},
      {"text DAW, three detents 80 ms apart",
       Join({UsesEvery(0, 160, 80, Control::VPot), Every(10, 170, 80, AnswerAt, Answer::Text)}),
       {{10, Say::Column}, {130, Say::LowerRow}, {210, Say::LowerRow}}},
      {"position DAW, three detents 80 ms apart",
       Join({UsesEvery(0, 160, 80, Control::VPot),
             {AnswerAt(33, Answer::Ring), AnswerAt(99, Answer::Ring), AnswerAt(165, Answer::Ring)}}),
       {{80, Say::NameAndValue}, {139, Say::Value}, {205, Say::Value}}},
      {"a touch nobody answers", {TouchAt(0)}, {{80, Say::NameAndValue}}},
      {"what came before the use is not its answer",
       {AnswerAt(0, Answer::Text), TouchAt(1)}, {{81, Say::NameAndValue}}},
      {"another strip's text, a ring for a fader, a position for a V-Pot",
       {TouchAt(0), AnswerAt(10, Answer::Text, 2), AnswerAt(20, Answer::Ring), UseAt(500, Control::VPot, 3),
        AnswerAt(510, Answer::FaderPosition, 3)},
       {{80, Say::NameAndValue}, {580, Say::NameAndValue}}},
      {"a DAW that puts its label back a second after the last turn",
       {UseAt(0, Control::VPot), AnswerAt(10, Answer::Text), AnswerAt(1010, Answer::Text)}, {{10, Say::Column}}},
      {"a held fader's answers count however long it is held",
       {TouchAt(0), AnswerAt(10, Answer::Text), AnswerAt(900, Answer::Text), ReleaseAt(1000),
        AnswerAt(1400, Answer::Text)},
       {{10, Say::Column}, {900, Say::LowerRow}}},
      {"a turn a second after the last one is a new use",
       {UseAt(0, Control::VPot), AnswerAt(10, Answer::Text), UseAt(1000, Control::VPot),
        AnswerAt(1010, Answer::Text)},
       {{10, Say::Column}, {1010, Say::Column}}},
      // A DAW that shows volumes only while a fader is held and puts the
      // pans back at the release: the pan is not the fader's value, and the
      // value the release finds waiting is still said.
      {"text DAW, 400 ms move, the pan put back at the release",
       Join({{TouchAt(0)}, UsesEvery(0, 400, 10, Control::Fader), Every(10, 410, 20, AnswerAt, Answer::Text),
             {ReleaseAt(420), AnswerAt(421, Answer::Text)}}),
       {{10, Say::Column}, {260, Say::LowerRow}, {450, Say::LowerRow}}},
      {"a touch without a move, the pan put back at the release",
       {TouchAt(0), AnswerAt(10, Answer::Text), ReleaseAt(300), AnswerAt(301, Answer::Text)}, {{10, Say::Column}}},
      {"what came in the release's own tick was sent before it",
       {TouchAt(0), AnswerAt(10, Answer::Text), ReleaseAt(300), AnswerAt(300, Answer::Text)},
       {{10, Say::Column}, {300, Say::LowerRow}}},
      {"position DAW: positions after the release are not the user's",
       {TouchAt(0), UseAt(5, Control::Fader), AnswerAt(33, Answer::FaderPosition), ReleaseAt(200),
        AnswerAt(233, Answer::FaderPosition)},
       {{80, Say::NameAndValue}}},
      {"the release of another fader ends nothing and starts nothing",
       {TouchAt(0, 1), AnswerAt(10, Answer::Text, 1), ReleaseAt(100, 2), AnswerAt(150, Answer::Text, 1)},
       {{10, Say::Column}, {190, Say::LowerRow}}},
      {"touched again after the release: the same use, answered again",
       {TouchAt(0), AnswerAt(10, Answer::Text), ReleaseAt(100), AnswerAt(110, Answer::Text), TouchAt(500),
        AnswerAt(510, Answer::Text)},
       {{10, Say::Column}, {510, Say::LowerRow}}},
  };
  for (const Case& c : cases) {
    UsePacing pacing;
    EXPECT_EQ(Pace(pacing, c.events), c.said) << c.what;
  }
}

// Once a DAW has answered uses with positions and never with text, the
// first position is the answer; text from it undoes that.
TEST(UsePacingTest, ADawThatNeverAnswersInTextIsNotWaitedFor) {
  UsePacing pacing;
  DWORD start = 0;
  for (int use = 0; use < UsePacing::kUsesToLearnNoText; ++use, start += 2000) {
    Pace(pacing, {UseAt(start, Control::VPot), AnswerAt(start + 33, Answer::Ring)}, start, start + 1999);
  }
  EXPECT_EQ(Pace(pacing, {UseAt(start, Control::VPot), AnswerAt(start + 33, Answer::Ring)}, start, start + 1999),
            (Said{{start + 33, Say::NameAndValue}}));
  start += 2000;
  EXPECT_EQ(Pace(pacing, {UseAt(start, Control::VPot), AnswerAt(start + 10, Answer::Text)}, start, start + 1999),
            (Said{{start + 10, Say::Column}}));
  start += 2000;
  EXPECT_EQ(Pace(pacing, {UseAt(start, Control::VPot), AnswerAt(start + 33, Answer::Ring)}, start, start + 1999),
            (Said{{start + 80, Say::NameAndValue}}));
}

TEST(QuietPacingTest, ASpellEndsWhenTheWritesStopOrAtTheLatest) {
  struct Case {
    const char* what;
    bool needsWrite;
    std::vector<DWORD> writes;
    DWORD dueAt;
    QuietPacing::Due due;
  };
  std::vector<DWORD> refresh;
  for (DWORD at = 5; at <= 300; at += 5) refresh.push_back(at);
  std::vector<DWORD> endless;
  for (DWORD at = 5; at <= 2000; at += 5) endless.push_back(at);
  const Case cases[] = {
      // The key comes at 1.
      {"a refresh", true, refresh, 400, QuietPacing::Due::Done},
      {"writes that never stop", true, endless, 601, QuietPacing::Due::Done},
      {"a key nobody answers", true, {}, 601, QuietPacing::Due::GivenUp},
      {"a write before the key", true, {0}, 601, QuietPacing::Due::GivenUp},
      {"a key with no write needed", false, {}, 101, QuietPacing::Due::Done},
  };
  for (const Case& c : cases) {
    QuietPacing pacing(100, 600, c.needsWrite);
    constexpr DWORD kBase = 0xFFFFFF00;
    std::vector<std::pair<DWORD, QuietPacing::Due>> said;
    for (DWORD t = 0; t <= 2000; ++t) {
      if (t == 1) pacing.Key(kBase + t);
      for (DWORD at : c.writes) {
        if (at == t) pacing.Wrote(kBase + t);
      }
      const bool promised = pacing.Wait(kBase + t) == 0;
      const QuietPacing::Due due = pacing.Check(kBase + t);
      EXPECT_EQ(promised, due != QuietPacing::Due::Nothing) << c.what << " at " << t;
      if (due != QuietPacing::Due::Nothing) said.emplace_back(t, due);
    }
    EXPECT_EQ(said, (std::vector<std::pair<DWORD, QuietPacing::Due>>{{c.dueAt, c.due}})) << c.what;
  }
}

TEST(UseWindowTest, OpenWhileAFaderIsHeldAndBrieflyAfterTheLastUse) {
  struct Case {
    const char* what;
    UseWindow window;
    DWORD now;
    bool inside;
  };
  constexpr DWORD kUse = 0xFFFFFF80;  // ticks wrap within the window
  constexpr DWORD kLast = kUse + UsePacing::kAnswerWindowMs;
  const Case cases[] = {
      {"just after the use", {true, false, kUse}, kUse + 5, true},
      {"the window's last moment", {true, false, kUse}, kLast, true},
      {"past the window", {true, false, kUse}, kLast + 1, false},
      {"a fader held all along", {true, true, kUse}, kUse + 60000, true},
      {"closed by a key", {false, true, kUse}, kUse + 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(InsideUseWindow(c.window, c.now), c.inside) << c.what;
}

// What a DAW writes from its port's opening on, and which of its writes
// belong to its start-up refresh.
TEST(StartupBaselineTest, TheRefreshLastsUntilTheWritesPauseTheUserActsOrAtTheLongest) {
  struct Step {
    DWORD at;
    enum Kind { Write, UserAction, Reopen } kind;
    bool taken;  // for a write
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  constexpr DWORD kQuiet = StartupBaseline::kQuietMs;
  const auto write = [](DWORD at, bool taken) { return Step{at, Step::Write, taken}; };
  const auto act = [](DWORD at) { return Step{at, Step::UserAction, false}; };
  const Case cases[] = {
      {"everything at once, then the DAW's own change",
       {write(0, true), write(1, true), write(2, true), write(2 + kQuiet, false), write(2 + kQuiet + 1, false)}},
      {"everything off, the real state a second later, a change after it",
       {write(0, true), write(20, true), write(1000, true), write(1020, true), write(1019 + kQuiet, true),
        write(1019 + 2 * kQuiet, false)}},
      {"a reset, then each track's state as the DAW's loop gets to it",
       {write(0, true), write(150, true), write(300, true), write(300 + kQuiet, false)}},
      {"writes that never pause", {write(0, true), write(1500, true), write(3000, true), write(4500, true),
                                   write(6000, true), write(7500, true), write(9000, true),
                                   write(StartupBaseline::kLongestMs, false)}},
      {"the user acts in the middle of it", {write(0, true), write(10, true), act(200), write(210, false)}},
      {"the user's first touch brings the refresh",
       {act(0), write(5, true), write(6, true), act(500), write(510, false)}},
      {"the port opened again: a new refresh",
       {write(0, true), write(kQuiet, false), Step{kQuiet + 10, Step::Reopen, false}, write(kQuiet + 5000, true),
        write(kQuiet + 5001, true)}},
  };
  constexpr DWORD kBase = 0xFFFFF000;  // ticks wrap in the middle of each case
  for (const Case& c : cases) {
    StartupBaseline baseline;
    std::uint32_t actions = 7;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Write: EXPECT_EQ(baseline.Takes(kBase + step.at, actions), step.taken) << c.what << " at " << step.at; break;
        case Step::UserAction: ++actions; break;
        case Step::Reopen: baseline.Restart(); break;
      }
    }
  }
}

TEST(BankSummaryTest, NamesWithTheirStatesBlankStripsLeftOut) {
  struct Case {
    std::array<std::string, kStrips> names;
    std::array<std::uint8_t, kStrips> states;
    const char* text;
  };
  const Case cases[] = {
      {{"Bass   ", " Reverb", "       ", "Vox", "", "\x1A\x1A\x1A", "Keys  ", "FX"},
       {0, kStripMuted, kStripArmed, kStripSoloed | kStripMuted, 0, 0, kStripArmed, 0},
       "Bass, Reverb muted, Vox soloed muted, Keys armed, FX"},
      {{"", "", "", "", "", "", "", ""}, {kStripMuted, 0, 0, 0, 0, 0, 0, 0}, ""},
      {{"Drums", "", "", "", "", "", "", "Chor"},
       {kStripArmed | kStripSoloed | kStripMuted, 0, 0, 0, 0, 0, 0, 0},
       "Drums armed soloed muted, Chor"},
  };
  for (const Case& c : cases) {
    BankSummary summary;
    for (std::size_t strip = 0; strip < c.names.size(); ++strip) summary.Add(c.names[strip], c.states[strip]);
    EXPECT_EQ(summary.Text(), c.text) << c.text;
  }
}

}  // namespace
