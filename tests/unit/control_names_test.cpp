#include <gtest/gtest.h>

#include "announce/announcer.h"
#include "announce/control_names.h"
#include "custom_name_contents.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "announcer_probe.h"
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

class CustomLabelTest : public StandInTest {
 protected:
  CustomNames names;
  SpeechOutput speech;
  Announcer announcer{1, names, speech};
};

TEST_F(CustomLabelTest, ALabelOfItsOwnReplacesTheBuiltInName) {
  SetButtonLabel(names, 93, "Halt");
  SetButtonLabel(names, 35, "Pan 4");
  SetButtonLabel(names, 0, "Drums");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 93), "Halt");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 35), "Pan 4");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 0), "Drums");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 1), "Record Arm 2");
}

TEST_F(CustomLabelTest, OneBlankMeansNoLabelButAnEmptyLabelIsALabel) {
  SetButtonLabel(names, 93, " ");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 93), "Stop");
  SetButtonLabel(names, 93, "");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 93), "");
  SetButtonLabel(names, 93, "  ");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 93), "  ");
}

TEST_F(CustomLabelTest, TheLastLabelledNoteIs126AndNote127NeverHasOne) {
  SetButtonLabel(names, 126, "Last");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 126), "Last");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 127), " unknown 127");
  EXPECT_EQ(AnnouncerProbe::ControlName(announcer, 255), " unknown 255");
}

}  // namespace
