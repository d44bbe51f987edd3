#include <gtest/gtest.h>

#include "announce/control_names.h"
#include "app/surface_bridge.h"
#include "test_world.h"

namespace {

TEST(ControlNameTest, EveryRowOfTheBuiltInTable) {
  struct Case {
    int note;
    const char* name;
  };
  const Case cases[] = {
      {0, "Record Arm 1"}, {7, "Record Arm 8"}, {8, "solo 1"}, {15, "solo 8"},
      {16, " mute 1"}, {23, " mute 8"}, {24, " select 1"}, {31, " select 8"},
      {32, " "}, {35, " "}, {39, " "},
      {40, "Assignable 1"}, {41, "Assignable 2"}, {42, "Pan"}, {43, "Plug Ins"}, {44, "E Q"},
      {45, "dynamics"}, {46, "Bank Left"}, {47, "Bank Right"}, {48, "Channel Left"},
      {49, "Channel Right"}, {50, "flip"}, {51, "edit"}, {52, "Name/Value"}, {53, "SMPTE/Beats"},
      {54, "Function 1"}, {61, "Function 8"}, {69, "Function 16"},
      {70, "M3/Control"}, {71, "M2/Option"}, {72, "M4/Alt/Snapshot"}, {73, "M1/Shift"},
      {74, "Read/Off"}, {75, "Write"}, {76, "Undo"}, {77, "Save"}, {78, "Touch"}, {79, "Redo"},
      {80, "Fader Group"}, {81, "Clear Solo"}, {82, "Marker"}, {83, "Mixer"},
      {84, "Less Than From"}, {85, "From Greater Than"}, {86, "End"}, {87, "P I"}, {88, "P O"},
      {89, "Loop"}, {90, "Home"}, {91, "Rewind"}, {92, "F F"}, {93, "Stop"}, {94, "Play"},
      {95, "record"}, {96, "Up Arrow"}, {97, "Down Arrow"}, {98, "Left Arrow"},
      {99, "Right Arrow"}, {100, "zoom"}, {101, "scrub"},
      {102, " unknown 102"}, {104, " unknown 104"}, {113, " unknown 113"}, {127, " unknown 127"},
      {200, " unknown 200"}, {255, " unknown 255"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuiltInControlName(static_cast<std::uint8_t>(c.note)), c.name) << c.note;
  }
}

class CustomLabelTest : public StandInTest {
 protected:
  SurfaceBridge bridge;
};

TEST_F(CustomLabelTest, ALabelOfItsOwnReplacesTheBuiltInName) {
  bridge.buttonLabels[93] = "Halt";
  bridge.buttonLabels[35] = "Pan 4";
  bridge.buttonLabels[0] = "Drums";
  EXPECT_EQ(bridge.ControlName(93), "Halt");
  EXPECT_EQ(bridge.ControlName(35), "Pan 4");
  EXPECT_EQ(bridge.ControlName(0), "Drums");
  EXPECT_EQ(bridge.ControlName(1), "Record Arm 2");
}

TEST_F(CustomLabelTest, OneBlankMeansNoLabelButAnEmptyLabelIsALabel) {
  bridge.buttonLabels[93] = " ";
  EXPECT_EQ(bridge.ControlName(93), "Stop");
  bridge.buttonLabels[93] = "";
  EXPECT_EQ(bridge.ControlName(93), "");
  bridge.buttonLabels[93] = "  ";
  EXPECT_EQ(bridge.ControlName(93), "  ");
}

TEST_F(CustomLabelTest, TheLastLabelledNoteIs126AndNote127NeverHasOne) {
  bridge.buttonLabels[126] = "Last";
  EXPECT_EQ(bridge.ControlName(126), "Last");
  EXPECT_EQ(bridge.ControlName(127), " unknown 127");
  EXPECT_EQ(bridge.ControlName(255), " unknown 255");
}

}  // namespace
