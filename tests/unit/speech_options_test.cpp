#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/surface_bridge.h"
#include "test_world.h"

namespace {

// The program with all four ports open under NVDA, and the speech options
// as each test sets them.
class SpeechOptionsTest : public FourPortsTest {
 protected:
  void SetUp() override {
    FourPortsTest::SetUp();
    standin::Readers readers;
    readers.nvda = true;
    OpenFourPorts(readers);
  }

  void Options(bool changesOnly, bool values) {
    SpeechOptions options;
    options.speakChangesOnly = changesOnly;
    options.speakValues = values;
    bridge->Announcing().ApplySpeechOptions(options);
  }
  void FromDaw(const std::string& hex) {
    standin::DeliverMidi(bridge->Ports().Input(PortId::DawIn)->Handle(), Bytes(hex));
    Settle();
  }
  void FromSurface(const std::string& hex) {
    standin::DeliverMidi(bridge->Ports().Input(PortId::SurfaceIn)->Handle(), Bytes(hex));
    Settle();
  }
  // Messages one right after the other ("S hex" from the surface, "D hex"
  // from the DAW), well within any wait for the DAW's answer; then settled.
  void Together(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
      const HMIDIIN input = message[0] == 'S' ? bridge->Ports().Input(PortId::SurfaceIn)->Handle()
                                                : bridge->Ports().Input(PortId::DawIn)->Handle();
      standin::DeliverMidi(input, Bytes(message.substr(2)));
    }
    Settle();
  }
  // What was spoken since the last call: speak lines, with "!" for a cancel.
  std::vector<std::string> Spoken() {
    std::vector<std::string> spoken;
    for (const std::string& line : TakeTrace()) {
      if (line == "nvda cancel") spoken.push_back("!");
      if (line.rfind("nvda speak ", 0) == 0) spoken.push_back(line.substr(11));
    }
    return spoken;
  }
  // An LCD write of text at offset.
  static std::string Lcd(int offset, const std::string& text) {
    std::string hex = "F0 00 00 66 14 12 " + HexText({static_cast<std::uint8_t>(offset)});
    for (char c : text) hex += " " + HexText({static_cast<std::uint8_t>(c)});
    return hex + " F7";
  }

};

TEST_F(SpeechOptionsTest, OnlyChangesOfLedsAndTheAssignmentDisplayAreSpoken) {
  struct Case {
    bool changesOnly;
    std::vector<std::string> fromDaw;
    std::vector<std::string> spoken;
  };
  const Case cases[] = {
      // A DAW's refresh: every LED again as it was.
      {false, {"90 08 00", "90 08 7F", "90 08 7F"}, {"\"solo 1\"", "\" off\"", "\"solo 1\"", "\" lit\"", "\"solo 1\"", "\" lit\""}},
      {true, {"90 09 00", "90 09 7F", "90 09 7F", "90 09 01"}, {"\"solo 2\"", "\" lit\"", "\"solo 2\"", "\" flashing\""}},
      // The assignment display, with no label for what it shows: the empty
      // text is never handed to the reader.
      {false, {"B0 4B 10", "B0 4B 10"}, {"\"\"", "\"\""}},
      {true, {"B0 4A 01", "B0 4A 01"}, {}},
  };
  // The DAW's start-up refresh is long over.
  FromDaw("90 08 00");
  standin::AdvanceTickCount(StartupBaseline::kQuietMs);
  Spoken();
  for (const Case& c : cases) {
    Options(c.changesOnly, false);
    for (const std::string& message : c.fromDaw) FromDaw(message);
    EXPECT_EQ(Spoken(), c.spoken) << c.changesOnly << " " << c.fromDaw.front();
  }
}

TEST_F(SpeechOptionsTest, WhatTheUserAsksForIsSpokenWithoutItsEmptyTexts) {
  Options(true, false);
  // Into ID mode; nothing is armed, so the summary after the name is empty.
  FromSurface("90 46 7F");
  FromSurface("90 5D 7F");
  Spoken();
  FromSurface("90 00 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"Record Arm 1\""}));
  // A press asks again: said again, whatever the LED.
  FromSurface("90 00 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"Record Arm 1\""}));
}

TEST_F(SpeechOptionsTest, TheDawsTextAnswerToAUseIsSaidOnceAndThenOnlyTheValue) {
  Options(false, true);
  FromDaw(Lcd(0x00, "Pan    "));
  FromDaw(Lcd(0x38, "   <C> "));
  Spoken();
  // A V-Pot turn and the DAW's answer: the old "<C>" is never said.
  Together({"S B0 10 01", "D " + Lcd(0x38, "   L1  ")});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\" Pan        L1  \""}));
  // The same use goes on: the value alone.
  Together({"S B0 10 01", "D " + Lcd(0x38, "   L2  ")});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"L2\""}));
  // Written again unchanged: not said again. Another strip: not this one's.
  Together({"S B0 10 01", "D " + Lcd(0x38, "   L2  "), "D " + Lcd(0x3F, "  -3.0 ")});
  EXPECT_TRUE(Spoken().empty());
  // Long after the use the display changes silently.
  standin::AdvanceTickCount(UsePacing::kSameUseMs + 50);
  FromDaw(Lcd(0x38, "   L3  "));
  EXPECT_TRUE(Spoken().empty());
}

TEST_F(SpeechOptionsTest, ADawThatOnlyMovesTheFaderHasItsPositionSaid) {
  Options(false, true);
  FromDaw(Lcd(0x07, "Bass   "));
  FromDaw("E1 00 40");
  FromDaw("E8 7F 7F");
  Spoken();
  // A touch nobody answers: the name and the position, once the wait is over.
  FromSurface("90 69 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"Bass 50 percent\""}));
  // Moved while held; the DAW echoes the position.
  Together({"S E1 00 60", "D E1 00 60"});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"75 percent\""}));
  FromSurface("90 69 00");
  // V-Pot 2: channels 10 to 16 are no faders, and ring bits no mode has
  // say nothing.
  Together({"S B0 11 01", "D EA 00 00", "D B0 31 0F"});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"Bass\""}));
  // The master fader, by its name.
  FromSurface("90 70 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"Master fader 100 percent\""}));
}

TEST_F(SpeechOptionsTest, ABankChangeIsSummedUpOnceItsRefreshIsDone) {
  Options(true, false);
  FromDaw("90 11 7F");
  Spoken();
  // The key's name at once; the refresh's LED words not one by one.
  Together({"S 90 2F 7F", "D " + Lcd(0x00, "Kick   Snare         "), "D 90 10 00", "D 90 11 7F", "D 90 12 00",
            "D B0 4B 01", "S 90 2F 00"});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"Bank Right\"", "\"Kick, Snare muted\""}));
  // A bank key the DAW does not answer: its name only.
  FromSurface("90 2E 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"Bank Left\""}));
  // The refresh is over: LED changes are said again.
  FromDaw("90 11 00");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\" mute 2\"", "\" off\""}));
}

TEST_F(SpeechOptionsTest, TheTimecodeAfterATransportKeyIsReadOnceTheDawHasWrittenIt) {
  Options(false, true);
  FromSurface("90 5B 7F");
  Spoken();
  Together({"S 90 5B 00", "D B0 49 31", "D B0 48 32", "D B0 40 33"});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"12         3 \""}));
}

// A DAW that selects the touched track, shows its volume while the fader
// is held and puts the pan back at the release.
TEST_F(SpeechOptionsTest, AFaderUseEndsWithItsValueAndWhatTheDawDoesAroundItIsNotSaid) {
  Options(false, true);
  FromDaw(Lcd(0x07, "Snare  "));
  FromDaw(Lcd(0x3F, "   C   "));
  FromDaw("90 18 7F");
  Spoken();
  Together({"S 90 69 7F", "D 90 18 00", "D 90 19 7F", "D " + Lcd(0x3F, "-4.00dB")});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\" Snare   -4.00dB\""}));
  // The last value waits for its spacing; the release, the pan put back
  // and the mode key's LED do not take its place.
  Together({"S E1 00 30", "D " + Lcd(0x3F, "-10.00 "), "S 90 69 00", "D " + Lcd(0x3F, "   C   "), "D 90 4E 7F"});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"-10.00\""}));
  // Once the DAW has answered, its LED changes are news again.
  standin::AdvanceTickCount(UsePacing::kAnswerWindowMs + 1);
  FromDaw("90 4E 00");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"Touch\"", "\" off\""}));
  // The mirror took what was not said: in ID mode, track 2 is the one
  // selected.
  FromSurface("90 46 7F");
  FromSurface("90 5D 7F");
  Spoken();
  FromSurface("90 18 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\" select 1\"", "\"selected 2  lit. \""}));
}

TEST_F(SpeechOptionsTest, AKeyPressedWhileAFaderIsHeldHasItsAnswerSaid) {
  Options(false, true);
  FromSurface("90 68 7F");
  Spoken();
  Together({"S 90 10 7F", "D 90 10 7F", "S 90 10 00"});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\" mute 1\"", "\" lit\""}));
}

TEST_F(SpeechOptionsTest, TheDawsStartUpRefreshIsWhereItStartsFrom) {
  Options(true, false);
  // Every light off, then the real state a second later.
  for (const char* off : {"90 18 00", "90 4E 00", "90 33 00", "B0 4B 20"}) FromDaw(off);
  standin::AdvanceTickCount(1000);
  for (const char* state : {"90 18 7F", "90 4E 7F", "90 33 7F", "B0 4B 01"}) FromDaw(state);
  EXPECT_TRUE(Spoken().empty());
  // The first change after it is news.
  standin::AdvanceTickCount(StartupBaseline::kQuietMs);
  FromDaw("90 19 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\" select 2\"", "\" lit\""}));
  // The DAW's port opened again: its refresh again.
  bridge->Ports().ClosePath(PortId::DawIn);
  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::SurfaceOut, 1, true));
  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::DawIn, 0, true));
  FromDaw("90 1A 7F");
  EXPECT_TRUE(Spoken().empty());
  // The user's key ends it: its answer is said.
  Together({"S 90 1B 7F", "D 90 1B 7F", "S 90 1B 00"});
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\" select 4\"", "\" lit\""}));
  // A DAW that lets go of the surface as it ends, and starts again long
  // after: its start-up again. A reset of another kind is not one.
  FromDaw("F0 00 00 66 14 08 00 F7");
  standin::AdvanceTickCount(60000);
  FromDaw("90 1C 7F");
  EXPECT_TRUE(Spoken().empty());
  standin::AdvanceTickCount(StartupBaseline::kQuietMs);
  FromDaw("F0 00 00 66 14 08 01 F7");
  standin::AdvanceTickCount(60000);
  FromDaw("90 1C 00");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\" select 5\"", "\" off\""}));
}

TEST_F(SpeechOptionsTest, WithBothOffTheDisplayIsNeverSpokenOnItsOwn) {
  Options(false, false);
  FromSurface("B0 10 01");
  Spoken();
  FromDaw(Lcd(0x38, "   L1  "));
  EXPECT_TRUE(Spoken().empty());
}

}  // namespace
