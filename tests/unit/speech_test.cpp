#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "speech/speech_output.h"
#include "test_world.h"

namespace {

class SpeechTest : public StandInTest {
 protected:
  void Run(const standin::Readers& readers) {
    standin::SetReaders(readers);
    TakeTrace();
  }
  SpeechOutput speech;
};

// Tests that make a new world for each case, with a speech object of its
// own in it; the fixture keeps none that a new world would strand.
class SpeechCasesTest : public StandInTest {};

standin::Readers With(bool jaws, bool windowEyes, bool nvda) {
  standin::Readers readers;
  readers.jaws = jaws;
  readers.window_eyes = windowEyes;
  readers.nvda = nvda;
  return readers;
}

// Which route speaks, as the About box names it, for the readers that run
// and the ways each can be reached. Every case is a run of its own.
TEST_F(SpeechCasesTest, ReadersAreTriedJawsWindowEyesNvdaThenTheNoReaderRoute) {
  struct Case {
    standin::Readers readers;
    bool jawsLibrary;  // jfwapi.dll is there
    bool jawsApi;      // JAWS's automation object is registered
    bool nvdaClient;   // NVDA's client library is there
    const char* route;
  };
  // JAWS showing its window under its current class name.
  standin::Readers modernJaws = With(true, false, true);
  modernJaws.modernWindow = true;
  const Case cases[] = {
      {With(false, false, false), true, false, true, "SAPI"},
      {With(true, false, false), true, false, true, "JAWS"},
      {With(false, true, false), true, false, true, "Window-Eyes"},
      {With(false, false, true), true, false, true, "NVDA"},
      {With(true, true, false), true, false, true, "JAWS"},
      {With(true, false, true), true, false, true, "JAWS"},
      {With(false, true, true), true, false, true, "Window-Eyes"},
      {With(true, true, true), true, false, true, "JAWS"},
      {modernJaws, true, false, true, "JAWS"},
      // JAWS without its library is reached through its automation object,
      // and counts as not running when neither is there.
      {With(true, false, true), false, true, true, "JAWS"},
      {With(true, false, true), false, false, true, "NVDA"},
      // NVDA without its client library counts as not running.
      {With(false, false, true), true, false, false, "SAPI"},
  };
  for (const Case& c : cases) {
    NewWorld();
    standin::SetLibraryPresent("jfwapi.dll", c.jawsLibrary);
    standin::SetJawsApi(c.jawsApi);
    standin::SetLibraryPresent("nvdaControllerClient32.dll", c.nvdaClient);
    standin::SetReaders(c.readers);
    const SpeechOutput fresh;
    EXPECT_EQ(fresh.SpeakingRoute(), c.route) << c.readers.jaws << c.readers.window_eyes << c.readers.nvda << " "
                                              << c.jawsLibrary << c.jawsApi << c.nvdaClient;
  }
}

// What each reader is asked for the same requests: an interrupting text, a
// text of two pieces ("solo 3 lit" is brailled whole, once it is spoken
// piece by piece), an empty text, and a script.
TEST_F(SpeechCasesTest, EachReaderGetsTheTextsTheInterruptFlagBrailleAndScripts) {
  struct Case {
    standin::Readers readers;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {With(true, false, true),
       {"jaws say \"Mute\" 1", "jaws say \"Solo 3\" 0", "jaws say \" lit\" 0", "jaws say \"\" 0",
        "jaws say \" \" 1", "jaws script \"SayLine()\""}},
      {With(false, false, true),
       {"nvda cancel", "nvda speak \"Mute\"", "nvda braille \"Mute\"", "nvda speak \"Solo 3\"",
        "nvda speak \" lit\"", "nvda braille \"Solo 3 lit\"", "nvda speak \"\"", "nvda braille \"\""}},
      {With(false, true, false),
       {"saytools WESay \"Mute\"", "saytools WESay \"Solo 3\"", "saytools WESay \" lit\"",
        "saytools WESay \"\""}},
      {With(false, false, false),
       {"saytools SAPISay \"Mute\"", "saytools SAPISay \"Solo 3\"", "saytools SAPISay \" lit\"",
        "saytools SAPISay \"\""}},
  };
  for (const Case& c : cases) {
    NewWorld();
    standin::SetReaders(c.readers);
    const SpeechOutput fresh;
    fresh.Say("Mute", true);
    fresh.Say(Utterance("Solo 3").Then(" lit"));
    fresh.Say("");
    fresh.RunReaderScript("SayLine()");
    EXPECT_EQ(TakeTrace(), c.trace) << c.trace.front();
  }
}

// The braille line of an utterance of several pieces: speech pauses
// between pieces, a line does not, so pieces that meet without a blank get
// one; a blank either piece brings is kept as it is, and an empty piece adds
// nothing. Speech gets every piece unchanged.
TEST_F(SpeechTest, BrailleJoinsPiecesThatMeetBareWithOneBlank) {
  struct Case {
    std::vector<std::string> pieces;
    const char* braille;
  };
  const Case cases[] = {
      {{"Record Arm 2", "armed 1  lit. 3  flashing. "}, "Record Arm 2 armed 1  lit. 3  flashing. "},
      {{"solo 3", " lit"}, "solo 3 lit"},
      {{"rude solo ", " flashing"}, "rude solo  flashing"},
      {{"S M P T E ", "Beats ", "12 34"}, "S M P T E Beats 12 34"},
      {{"Mute", "", "lit"}, "Mute lit"},
      {{"", "Bass"}, "Bass"},
      {{"Select 1", ""}, "Select 1"},
      {{"", ""}, ""},
  };
  Run(With(false, false, true));
  for (const Case& c : cases) {
    Utterance utterance;
    std::vector<std::string> expected;
    for (const std::string& piece : c.pieces) {
      utterance.Then(piece);
      expected.push_back("nvda speak " + standin::Quote(piece));
    }
    expected.push_back(std::string("nvda braille ") + standin::Quote(c.braille));
    speech.Say(std::move(utterance));
    EXPECT_EQ(TakeTrace(), expected) << c.braille;
  }
}

// Texts reach NVDA from the system's code page, for speech and braille.
TEST_F(SpeechTest, NvdaGetsTheTextWidenedFromTheCodePage) {
  Run(With(false, false, true));
  speech.Say("Caf\xE9 \x80");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"nvda speak \"Caf\\u00E9 \\u20AC\"",
                                                   "nvda braille \"Caf\\u00E9 \\u20AC\""}));
}

TEST_F(SpeechTest, AReaderStartedBetweenTwoMessagesGetsTheSecond) {
  Run(With(false, false, false));
  speech.Say("first");
  standin::SetReaders(With(false, false, true));
  speech.Say("second");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"saytools SAPISay \"first\"", "nvda speak \"second\"",
                                                   "nvda braille \"second\""}));
}

}  // namespace

namespace {

// A reader slow enough that the speech thread is still in its call while
// everything below is asked for.
constexpr unsigned kSlowReaderMs = 500;

class HeldSpeechTest : public SpeechTest {
 protected:
  // From a thread other than the owner's (it only queues), "held" is said
  // to NVDA, every call of which now takes kSlowReaderMs; returns once NVDA
  // has spoken it and is showing it in braille, with the speech thread in
  // that call. The trace so far goes to seen.
  void HoldTheSpeechThread() {
    Run(With(false, false, true));
    standin::SetReaderDelay(kSlowReaderMs);
    std::thread midi([this] { speech.Say("held"); });
    midi.join();
    while (std::find(seen.begin(), seen.end(), "nvda speak \"held\"") == seen.end()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (std::string& line : TakeTrace()) seen.push_back(std::move(line));
    }
  }
  // Everything traced since the speech thread was held, once it is done.
  std::vector<std::string> AllSaid() {
    Settle();
    for (std::string& line : TakeTrace()) seen.push_back(std::move(line));
    return seen;
  }
  void TearDown() override {
    standin::SetReaderDelay(0);
    SpeechTest::TearDown();
  }

  std::vector<std::string> seen;
};

// What MIDI asks for while a slow reader holds the speech thread: a report
// survives a flood of speech and an interrupt after it, the rest is moot.
TEST_F(HeldSpeechTest, AReportIsNeverLostWhileASlowReaderHoldsTheSpeechThread) {
  HoldTheSpeechThread();
  // Not the thread that made the speech object: these only queue.
  std::thread midi([this] {
    for (int i = 0; i < 300; ++i) speech.Say("stale " + std::to_string(i));
    speech.Report("Mackie MIDI Out full: system exclusive messages dropped");
    for (int i = 0; i < 300; ++i) speech.Say("stale again " + std::to_string(i));
    speech.Say("newest", true);
  });
  midi.join();
  standin::SetReaderDelay(0);
  EXPECT_EQ(AllSaid(),
            (std::vector<std::string>{"nvda speak \"held\"", "nvda braille \"held\"",
                                      "nvda speak \"Mackie MIDI Out full: system exclusive messages dropped\"",
                                      "nvda braille \"Mackie MIDI Out full: system exclusive messages dropped\"",
                                      "nvda cancel", "nvda speak \"newest\"", "nvda braille \"newest\""}));
}

// The user-interface thread waits for what it says; when MIDI makes that
// moot before it is said, the wait still ends.
TEST_F(HeldSpeechTest, TheOwnersWaitEndsWhenWhatItSaidIsMadeMoot) {
  HoldTheSpeechThread();
  std::thread answerer([this] {
    // Once the owner's request waits behind the held one, an interrupt from
    // MIDI makes it moot.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    speech.Say("turn", true);
    standin::SetReaderDelay(0);
  });
  speech.Say("from the window");
  answerer.join();
  const std::vector<std::string> trace = AllSaid();
  EXPECT_EQ(std::find(trace.begin(), trace.end(), "nvda speak \"from the window\""), trace.end());
  EXPECT_EQ(trace.back(), "nvda braille \"turn\"");
}

}  // namespace
