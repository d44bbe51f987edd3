#include "app/unit_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "test_world.h"

namespace {

using ExtenderSettingsTest = StandInTest;

std::vector<std::uint8_t> Dword(std::uint32_t number) {
  std::vector<std::uint8_t> bytes(4);
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
  return bytes;
}

std::vector<std::uint8_t> Text(const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// One value as anyone may have left it under an extender's key.
struct StoredValue {
  const char* name;
  DWORD type;
  std::vector<std::uint8_t> bytes;
};

// What is read of extender 2's key: every value that is not what the
// program writes reads as nothing chosen (or the right), never as a number
// of its own making; its other extenders are untouched.
TEST_F(ExtenderSettingsTest, WhateverTheKeyHoldsReadsAsAChoiceOrAsNone) {
  constexpr std::uint8_t kNone = NoDevice;
  struct Case {
    const char* what;
    std::vector<StoredValue> values;
    std::uint8_t midiIn;
    std::string midiInName;
    ExtenderPlace place;
  };
  const std::string longName(300, 'x');
  const Case cases[] = {
      {"no key at all", {}, kNone, "", ExtenderPlace::Right},
      {"a number, its name and a place",
       {{"MIDI In", REG_DWORD, Dword(3)}, {"MIDI In Device", REG_SZ, Text("XT")}, {"Place", REG_DWORD, Dword(0)}},
       3, "XT", ExtenderPlace::Left},
      {"device 0 is a device", {{"MIDI In", REG_DWORD, Dword(0)}}, 0, "", ExtenderPlace::Right},
      {"246, the highest number", {{"MIDI In", REG_DWORD, Dword(246)}}, 246, "", ExtenderPlace::Right},
      {"247 is none", {{"MIDI In", REG_DWORD, Dword(247)}}, kNone, "", ExtenderPlace::Right},
      {"a number above 255, whose low byte is a device", {{"MIDI In", REG_DWORD, Dword(0x103)}}, kNone, "",
       ExtenderPlace::Right},
      {"all bits set", {{"MIDI In", REG_DWORD, Dword(0xFFFFFFFF)}}, kNone, "", ExtenderPlace::Right},
      {"a number stored as text", {{"MIDI In", REG_SZ, Text("3")}}, kNone, "", ExtenderPlace::Right},
      {"a number as binary", {{"MIDI In", REG_BINARY, Dword(3)}}, kNone, "", ExtenderPlace::Right},
      {"a DWORD two bytes short", {{"MIDI In", REG_DWORD, {3, 0}}}, kNone, "", ExtenderPlace::Right},
      {"a name without a number", {{"MIDI In Device", REG_SZ, Text("XT")}}, kNone, "", ExtenderPlace::Right},
      {"a name of the wrong type",
       {{"MIDI In", REG_DWORD, Dword(1)}, {"MIDI In Device", REG_DWORD, Dword(7)}},
       1, "", ExtenderPlace::Right},
      {"a name too long to be a device's",
       {{"MIDI In", REG_DWORD, Dword(1)}, {"MIDI In Device", REG_SZ, Text(longName)}},
       1, "", ExtenderPlace::Right},
      {"a name without its ending zero",
       {{"MIDI In", REG_DWORD, Dword(1)}, {"MIDI In Device", REG_SZ, {'X', 'T'}}},
       1, "XT", ExtenderPlace::Right},
      {"no place", {{"MIDI In", REG_DWORD, Dword(1)}}, 1, "", ExtenderPlace::Right},
      {"place 1", {{"Place", REG_DWORD, Dword(1)}}, kNone, "", ExtenderPlace::Right},
      {"place 2", {{"Place", REG_DWORD, Dword(2)}}, kNone, "", ExtenderPlace::Right},
      {"place 0 as text", {{"Place", REG_SZ, Text("0")}}, kNone, "", ExtenderPlace::Right},
      {"place 0 two bytes short", {{"Place", REG_DWORD, {0, 0}}}, kNone, "", ExtenderPlace::Right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld();
    for (const StoredValue& value : c.values) standin::SetSetting("Extenders\\2", value.name, value.type, value.bytes);
    const ExtenderSet all = ReadAllExtenderSettings();
    const UnitSettings& read = all[1];
    EXPECT_EQ(read.Device(PortId::SurfaceIn), c.midiIn);
    EXPECT_EQ(read.DeviceName(PortId::SurfaceIn), c.midiInName);
    EXPECT_EQ(read.place, c.place);
    EXPECT_EQ(read.SetUp(), c.midiIn != kNone);
    for (PortId role : {PortId::DawOut, PortId::DawIn, PortId::SurfaceOut}) {
      EXPECT_EQ(read.Device(role), kNone);
      EXPECT_EQ(read.DeviceName(role), "");
    }
    for (std::size_t other : {0u, 2u}) EXPECT_FALSE(all[other].SetUp()) << other;
    EXPECT_EQ(TakeTrace(), std::vector<std::string>()) << "reading writes nothing";
  }
}

// Each role under its own value names, the name beside the number; "None"
// writes no name, so the one before it stays beside the 247.
TEST_F(ExtenderSettingsTest, WhatIsWrittenIsReadBack) {
  struct Case {
    PortId role;
    const char* value;
  };
  const Case cases[] = {{PortId::DawOut, "DAW MIDI Out"},
                        {PortId::DawIn, "DAW MIDI In"},
                        {PortId::SurfaceOut, "MIDI Out"},
                        {PortId::SurfaceIn, "MIDI In"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    NewWorld();
    EXPECT_TRUE(WriteExtenderPort(3, c.role, 5, "XT Pro"));
    EXPECT_TRUE(WriteExtenderPlace(3, ExtenderPlace::Left));
    const std::string quoted = "\"" + std::string(c.value) + "\"";
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"setting Extenders\\3 " + quoted + " 5",
                                                     "setting Extenders\\3 \"" + std::string(c.value) +
                                                         " Device\" \"XT Pro\"",
                                                     "setting Extenders\\3 \"Place\" 0"}));
    UnitSettings read = ReadExtenderSettings(3);
    EXPECT_EQ(read.Device(c.role), 5);
    EXPECT_EQ(read.DeviceName(c.role), "XT Pro");
    EXPECT_EQ(read.place, ExtenderPlace::Left);

    EXPECT_TRUE(WriteExtenderPort(3, c.role, NoDevice, ""));
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"setting Extenders\\3 " + quoted + " 247"}));
    read = ReadExtenderSettings(3);
    EXPECT_EQ(read.Device(c.role), NoDevice);
    EXPECT_EQ(read.DeviceName(c.role), "");
    EXPECT_FALSE(read.SetUp());
  }
}

UnitSettings Placed(ExtenderPlace place) {
  UnitSettings settings;
  settings.device[PortIndex(PortId::SurfaceIn)] = 1;
  settings.place = place;
  return settings;
}

// Left extenders in their numbers' order, the main unit, then the right
// ones; an extender with no port chosen takes no place among them.
TEST(StripsBeforeTest, UnitsAreNumberedLeftToRight) {
  constexpr auto L = ExtenderPlace::Left;
  constexpr auto R = ExtenderPlace::Right;
  const UnitSettings none;
  UnitSettings noneLeft;
  noneLeft.place = L;
  struct Case {
    const char* what;
    ExtenderSet extenders;
    std::array<std::uint8_t, kUnitCount> before;  // main, 1, 2, 3
  };
  const Case cases[] = {
      {"no extenders", {none, none, none}, {0, 8, 16, 24}},
      {"one on the left", {Placed(L), none, none}, {8, 0, 16, 24}},
      {"one on the right", {Placed(R), none, none}, {0, 8, 16, 24}},
      {"the second alone, left", {none, Placed(L), none}, {8, 16, 0, 24}},
      {"two left, one right", {Placed(L), Placed(L), Placed(R)}, {16, 0, 8, 24}},
      {"left ones in their numbers' order", {Placed(R), Placed(L), Placed(L)}, {16, 24, 0, 8}},
      {"three right", {Placed(R), Placed(R), Placed(R)}, {0, 8, 16, 24}},
      {"three left", {Placed(L), Placed(L), Placed(L)}, {24, 0, 8, 16}},
      {"one not set up though placed left", {noneLeft, Placed(L), none}, {8, 16, 0, 24}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripsBefore(c.extenders), c.before) << c.what;
  }
}

}  // namespace
