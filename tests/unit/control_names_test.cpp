#include <gtest/gtest.h>

#include "announce/announcer.h"
#include "announce/control_names.h"
#include "announce/mode_switch.h"
#include "custom_name_contents.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/mcu_protocol.h"
#include "test_world.h"

namespace {

// The notes are written as numbers, not with the protocol header's names, so
// that a wrong number there shows here.
TEST(ControlNameTest, BothEndsOfEveryRowAndTheGeneratedNames) {
  struct Case {
    int note;
    const char* name;
  };
  const Case cases[] = {
      {0, "Record Arm 1"}, {7, "Record Arm 8"}, {8, "solo 1"},     {15, "solo 8"},
      {16, " mute 1"},     {23, " mute 8"},     {24, " select 1"}, {31, " select 8"},
      {32, " "},           {39, " "},           {54, "Function 1"}, {69, "Function 16"},
      // Both ends of the two runs of buttons with names of their own: a name
      // moved to the wrong note shifts one end.
      {40, "Assignable 1"}, {53, "SMPTE/Beats"}, {70, "M3/Control"}, {101, "scrub"},
      // Past scrub, the fader-touch notes and the LEDs without a button
      // included, every note has a generated name.
      {102, " unknown 102"}, {104, " unknown 104"}, {113, " unknown 113"},
      {127, " unknown 127"}, {255, " unknown 255"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuiltInControlName(static_cast<std::uint8_t>(c.note)), c.name) << c.note;
  }
}

// The name the announcer says for a key pressed in ID mode, under NVDA.
class CustomLabelTest : public StandInTest {
 protected:
  CustomLabelTest() {
    standin::Readers readers;
    readers.nvda = true;
    standin::SetReaders(readers);
    // The main unit's gesture: the mode key held, the toggle key pressed.
    for (std::uint8_t note : {ModeSwitch::kModeKey, ModeSwitch::kToggleKey}) Press(note, kPressed);
    for (std::uint8_t note : {ModeSwitch::kToggleKey, ModeSwitch::kModeKey}) Press(note, kReleased);
  }
  void Press(std::uint8_t note, std::uint8_t velocity) {
    const SurfaceVerdict verdict = announcer.JudgeSurfaceMessage(0, kNoteOn, note, velocity);
    announcer.AnnounceSurfaceMessage(0, verdict, kNoteOn, note, velocity);
  }
  // The first text said for a press of the key.
  std::string Heard(std::uint8_t note) {
    TakeTrace();
    Press(note, kPressed);
    Press(note, kReleased);
    Settle();
    for (const std::string& line : TakeTrace()) {
      if (line.rfind("nvda speak ", 0) == 0) return line.substr(11);
    }
    return "(nothing)";
  }

  CustomNames names;
  SpeechOutput speech;
  Announcer announcer{1, names, speech};
};

TEST_F(CustomLabelTest, ALabelOfItsOwnReplacesTheBuiltInName) {
  SetButtonLabel(names, 93, "Halt");
  SetButtonLabel(names, 35, "Pan 4");
  SetButtonLabel(names, 0, "Drums");
  EXPECT_EQ(Heard(93), "\"Halt\"");
  EXPECT_EQ(Heard(35), "\"Pan 4\"");
  EXPECT_EQ(Heard(0), "\"Drums\"");
  EXPECT_EQ(Heard(1), "\"Record Arm 2\"");
}

TEST_F(CustomLabelTest, OneBlankMeansNoLabelButAnEmptyLabelIsALabel) {
  SetButtonLabel(names, 93, " ");
  EXPECT_EQ(Heard(93), "\"Stop\"");
  SetButtonLabel(names, 93, "");
  EXPECT_EQ(Heard(93), "\"\"");
  SetButtonLabel(names, 93, "  ");
  EXPECT_EQ(Heard(93), "\"  \"");
}

TEST_F(CustomLabelTest, TheLastLabelledNoteIs126AndNote127NeverHasOne) {
  SetButtonLabel(names, 126, "Last");
  EXPECT_EQ(Heard(126), "\"Last\"");
  EXPECT_EQ(Heard(127), "\" unknown 127\"");
  EXPECT_EQ(Heard(255), "\" unknown 255\"");
}

}  // namespace
