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
    standin::DeliverMidi(bridge->Ports().DawInHandle(), Bytes(hex));
    Settle();
  }
  void FromSurface(const std::string& hex) {
    standin::DeliverMidi(bridge->Ports().SurfaceInHandle(), Bytes(hex));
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

TEST_F(SpeechOptionsTest, TheDawsAnswerToAControlInUseIsSpokenWhenItChanges) {
  Options(false, true);
  FromDaw(Lcd(0x00, "Pan    "));
  FromDaw(Lcd(0x38, "   <C> "));
  Spoken();
  // A V-Pot turn speaks the strip as it is; the DAW's new value follows.
  FromSurface("B0 10 01");
  FromDaw(Lcd(0x38, "   L1  "));
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\" Pan        <C> \"", "!", "\" Pan        L1  \""}));
  // Written again unchanged: not said again. Another strip: not this one's.
  FromDaw(Lcd(0x38, "   L1  "));
  FromDaw(Lcd(0x3F, "  -3.0 "));
  EXPECT_TRUE(Spoken().empty());
  // A whole row at once answers the strip in use only.
  FromDaw(Lcd(0x38, "   L2    -4.0 "));
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\" Pan        L2  \""}));
  // Past the window the display changes silently.
  standin::AdvanceTickCount(300 + 50);
  FromDaw(Lcd(0x38, "   L3  "));
  EXPECT_TRUE(Spoken().empty());
}

TEST_F(SpeechOptionsTest, AFaderIsInUseWhileHeldAndForAWhileAfter) {
  Options(false, true);
  FromDaw(Lcd(0x07, "Bass   "));
  FromDaw(Lcd(0x3F, "   0.0 "));
  FromSurface("90 69 7F");  // fader 2 touched
  Spoken();
  standin::AdvanceTickCount(5000);
  FromSurface("E1 00 40");  // moved; the DAW answers with the gain
  FromDaw(Lcd(0x3F, "  -6.0 "));
  standin::AdvanceTickCount(5000);
  FromDaw(Lcd(0x3F, "  -5.0 "));
  FromSurface("90 69 00");  // let go; the DAW shows the pan again
  FromDaw(Lcd(0x3F, "  <C>  "));
  standin::AdvanceTickCount(300 + 50);
  FromDaw(Lcd(0x3F, "  L2   "));
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\" Bass      -6.0 \"", "!", "\" Bass      -5.0 \"", "!",
                                                "\" Bass      <C>  \""}));
}

TEST_F(SpeechOptionsTest, WithBothOffTheDisplayIsNeverSpokenOnItsOwn) {
  Options(false, false);
  FromSurface("B0 10 01");
  Spoken();
  FromDaw(Lcd(0x38, "   L1  "));
  EXPECT_TRUE(Spoken().empty());
}

}  // namespace
