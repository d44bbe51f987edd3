#include <gtest/gtest.h>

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

standin::Readers With(bool jaws, bool windowEyes, bool nvda) {
  standin::Readers readers;
  readers.jaws = jaws;
  readers.windowEyes = windowEyes;
  readers.nvda = nvda;
  return readers;
}

TEST_F(SpeechTest, ReadersAreTriedJawsWindowEyesNvdaThenSapi) {
  struct Case {
    bool jaws, windowEyes, nvda;
    ReaderKind expected;
  };
  const Case cases[] = {
      {false, false, false, ReaderKind::Sapi},      {true, false, false, ReaderKind::Jaws},
      {false, true, false, ReaderKind::WindowEyes}, {false, false, true, ReaderKind::Nvda},
      {true, true, false, ReaderKind::Jaws},        {true, false, true, ReaderKind::Jaws},
      {false, true, true, ReaderKind::WindowEyes},  {true, true, true, ReaderKind::Jaws},
  };
  for (const Case& c : cases) {
    standin::SetReaders(With(c.jaws, c.windowEyes, c.nvda));
    EXPECT_EQ(DetectReader(), c.expected) << c.jaws << c.windowEyes << c.nvda;
  }
}

TEST_F(SpeechTest, JawsIsFoundByItsCurrentWindowClassToo) {
  standin::Readers readers = With(true, true, true);
  readers.jawsModernWindow = true;
  standin::SetReaders(readers);
  EXPECT_EQ(DetectReader(), ReaderKind::Jaws);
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
