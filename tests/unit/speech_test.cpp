#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "speech/jaws.h"
#include "speech/no_reader.h"
#include "speech/nvda.h"
#include "speech/reader_detection.h"
#include "speech/speech_output.h"
#include "speech/window_eyes.h"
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

standin::Readers With(bool jaws, bool windowEyes, bool nvda) {
  standin::Readers readers;
  readers.jaws = jaws;
  readers.windowEyes = windowEyes;
  readers.nvda = nvda;
  return readers;
}

TEST_F(SpeechTest, ReadersAreTriedJawsWindowEyesNvdaThenTheNoReaderRoute) {
  struct Case {
    bool jaws, windowEyes, nvda;
    const ReaderDriver* expected;
  };
  const Case cases[] = {
      {false, false, false, &no_reader::kDriver},  {true, false, false, &jaws::kDriver},
      {false, true, false, &window_eyes::kDriver}, {false, false, true, &nvda::kDriver},
      {true, true, false, &jaws::kDriver},         {true, false, true, &jaws::kDriver},
      {false, true, true, &window_eyes::kDriver},  {true, true, true, &jaws::kDriver},
  };
  for (const Case& c : cases) {
    standin::SetReaders(With(c.jaws, c.windowEyes, c.nvda));
    EXPECT_EQ(&DetectReader(), c.expected) << c.jaws << c.windowEyes << c.nvda;
  }
}

TEST_F(SpeechTest, JawsIsFoundByItsCurrentWindowClassToo) {
  standin::Readers readers = With(true, true, true);
  readers.jawsModernWindow = true;
  standin::SetReaders(readers);
  EXPECT_EQ(&DetectReader(), &jaws::kDriver);
}

TEST_F(SpeechTest, JawsGetsTheTextAndTheInterruptFlag) {
  Run(With(true, false, true));
  speech.Say("Mute", true);
  speech.Say("Solo");
  speech.Say("");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"jaws say \"Mute\" 1", "jaws say \"Solo\" 0",
                                                   "jaws say \"\" 0"}));
}

TEST_F(SpeechTest, NvdaCancelsOnlyOnInterruptAndBraillesWhatItSpeaks) {
  Run(With(false, false, true));
  speech.Say("Mute", true);
  speech.Say("Caf\xE9 \x80");
  speech.Say("");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "nvda cancel", "nvda speak \"Mute\"", "nvda braille \"Mute\"",
                             "nvda speak \"Caf\\u00E9 \\u20AC\"", "nvda braille \"Caf\\u00E9 \\u20AC\"",
                             "nvda speak \"\"", "nvda braille \"\""}));
}

TEST_F(SpeechTest, ReaderScriptsRunOnlyUnderJaws) {
  for (const standin::Readers& readers : {With(false, false, false), With(false, true, false),
                                          With(false, false, true)}) {
    Run(readers);
    speech.RunReaderScript("SayLine()");
    EXPECT_TRUE(TakeTrace().empty());
  }
  Run(With(true, false, false));
  speech.RunReaderScript("SayLine()");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"jaws say \" \" 1", "jaws script \"SayLine()\""}));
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

// What MIDI asks for while a box holds the speech thread: a report survives
// a flood of speech and an interrupt after it, the rest is moot.
TEST_F(SpeechTest, AReportIsNeverLostWhileABoxHoldsTheSpeechThread) {
  Run(With(false, false, true));
  standin::SetBoxesHeld(true);
  // Not the thread that made the speech object: these only queue.
  std::thread midi([this] {
    speech.ShowBox("held", "Error", MB_OK | MB_ICONERROR);
    for (int i = 0; i < 300; ++i) speech.Say("stale " + std::to_string(i));
    speech.Report("Mackie MIDI Out full: system exclusive messages dropped");
    for (int i = 0; i < 300; ++i) speech.Say("stale again " + std::to_string(i));
    speech.Say("newest", true);
  });
  midi.join();
  while (standin::StandingBoxCount() == 0) std::this_thread::yield();
  // The box is answered once the intake thread has taken every request, as
  // it has long before a user could answer.
  Settle();
  ASSERT_TRUE(standin::AnswerBox());
  Settle();
  EXPECT_EQ(TakeTrace(),
            (std::vector<std::string>{"box \"Error\" \"held\" error",
                                      "nvda speak \"Mackie MIDI Out full: system exclusive messages dropped\"",
                                      "nvda braille \"Mackie MIDI Out full: system exclusive messages dropped\"",
                                      "nvda cancel", "nvda speak \"newest\"", "nvda braille \"newest\""}));
}

// The user-interface thread waits for what it says; when MIDI makes that
// moot before it is said, the wait still ends.
TEST_F(SpeechTest, TheOwnersWaitEndsWhenWhatItSaidIsMadeMoot) {
  Run(With(false, false, true));
  standin::SetBoxesHeld(true);
  std::thread midi([this] { speech.ShowBox("held", "Error", MB_OK); });
  midi.join();
  std::thread answerer([this] {
    // Once the owner's request waits behind the box, an interrupt from MIDI
    // makes it moot; then the box is answered.
    while (standin::StandingBoxCount() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    speech.Say("turn", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    standin::AnswerBox();
  });
  speech.Say("from the window");
  answerer.join();
  Settle();
  const std::vector<std::string> trace = TakeTrace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "nvda braille \"turn\"");
}

}  // namespace
