// The announcer with more than one surface unit: each unit's mirror, its
// strips numbered across the units, the mode switch of the main unit, and
// what a returning surface is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "announce/announcer.h"
#include "announce/speech_subjects.h"
#include "custom_name_contents.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/mirror_restore.h"
#include "surface/surface_mirrors.h"
#include "test_world.h"

namespace {

// An announcer of count units under NVDA, driven as each unit's callbacks
// drive it; the tests call it from one thread, as one callback at a time.
class SurfaceUnitsTest : public StandInTest {
 protected:
  void Make(std::size_t count, const std::vector<std::uint8_t>& stripsBefore) {
    announcer.reset();
    speech.reset();
    standin::Readers readers;
    readers.nvda = true;
    standin::SetReaders(readers);
    speech = std::make_unique<SpeechOutput>();
    announcer = std::make_unique<Announcer>(count, names, *speech);
    for (std::size_t unit = 0; unit < stripsBefore.size(); ++unit) announcer->PlaceUnit(unit, stripsBefore[unit]);
    Settle();
    TakeTrace();
  }
  void TearDown() override {
    announcer.reset();
    speech.reset();
    StandInTest::TearDown();
  }

  void Options(bool changesOnly, bool values) {
    SpeechOptions options;
    options.speakChangesOnly = changesOnly;
    options.speakValues = values;
    announcer->ApplySpeechOptions(options);
  }
  // A message from the DAW to a unit: an LCD write or a short message.
  void FromDaw(std::size_t unit, const std::string& hex) {
    const std::vector<std::uint8_t> bytes = Bytes(hex);
    if (bytes[0] == 0xF0) {
      announcer->AnnounceLcdWrite(unit, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } else {
      announcer->AnnounceDawMessage(unit, bytes[0], bytes[1], bytes[2]);
    }
  }
  SurfaceVerdict FromSurface(std::size_t unit, const std::string& hex) {
    const std::vector<std::uint8_t> bytes = Bytes(hex);
    const SurfaceVerdict verdict = announcer->JudgeSurfaceMessage(unit, bytes[0], bytes[1], bytes[2]);
    announcer->AnnounceSurfaceMessage(unit, verdict, bytes[0], bytes[1], bytes[2]);
    return verdict;
  }
  // What was spoken since the last call: speak lines, with "!" for a cancel.
  std::vector<std::string> Spoken() {
    Settle();
    std::vector<std::string> spoken;
    for (const std::string& line : TakeTrace()) {
      if (line == "nvda cancel") spoken.push_back("!");
      if (line.rfind("nvda speak ", 0) == 0) spoken.push_back(line.substr(11));
    }
    return spoken;
  }
  void EnterIdMode() {
    FromSurface(0, "90 46 7F");
    FromSurface(0, "90 5D 7F");
    FromSurface(0, "90 5D 00");
    FromSurface(0, "90 46 00");
    Spoken();
  }
  // What a unit's surface would be given back when it returns, one message
  // a line: all the announcer keeps of what the DAW showed on it.
  std::vector<std::string> Restored(std::size_t unit) const {
    std::vector<std::uint8_t> out;
    announcer->AppendRestoreMessages(unit, out);
    std::vector<std::string> messages;
    for (auto first = out.begin(); first != out.end();) {
      const auto end = *first == 0xF0 ? std::find(first, out.end(), 0xF7) + 1 : first + 3;
      messages.push_back(HexText(std::vector<std::uint8_t>(first, end)));
      first = end;
    }
    return messages;
  }

  // An LCD write of text at offset, with the device byte given.
  static std::string Lcd(int offset, const std::string& text, int device = 0x14) {
    std::string hex = "F0 00 00 66 " + HexText({static_cast<std::uint8_t>(device)}) + " 12 " +
                      HexText({static_cast<std::uint8_t>(offset)});
    for (char c : text) hex += " " + HexText({static_cast<std::uint8_t>(c)});
    return hex + " F7";
  }
  static std::string Short(int status, int data1, int data2) {
    return HexText({static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                    static_cast<std::uint8_t>(data2)});
  }
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
  // The column texts this fixture writes: "U1 S8  " above, "v1.8   " below.
  static std::string Upper(std::size_t unit, int strip) {
    return "U" + std::to_string(unit) + " S" + std::to_string(strip) + "  ";
  }
  static std::string Lower(std::size_t unit, int strip) {
    return "v" + std::to_string(unit) + "." + std::to_string(strip) + "   ";
  }
  // Each unit's LCD, every column its own text, written with the device
  // byte an MCU and an XT get.
  void WriteEveryLcd(std::size_t count) {
    for (std::size_t unit = 0; unit < count; ++unit) {
      std::string upper;
      std::string lower;
      for (int strip = 1; strip <= kStrips; ++strip) {
        upper += Upper(unit, strip);
        lower += Lower(unit, strip);
      }
      const int device = unit == 0 ? 0x14 : 0x15;
      FromDaw(unit, Lcd(0x00, upper, device));
      FromDaw(unit, Lcd(0x38, lower, device));
    }
    Spoken();
  }

  CustomNames names;
  std::unique_ptr<SpeechOutput> speech;
  std::unique_ptr<Announcer> announcer;
};

struct Placement {
  const char* what;
  std::vector<std::uint8_t> stripsBefore;  // one for each unit, the main unit's first
};
const Placement kPlacements[] = {
    {"the main unit alone", {0}},
    {"one extender left", {8, 0}},
    {"one extender right", {0, 8}},
    {"two extenders left, one right", {16, 0, 8, 24}},
    {"one left, two right", {8, 0, 16, 24}},
    {"three right", {0, 8, 16, 24}},
};

// Everything a strip says, on each unit, at both ends of its strips: its
// number across the units in the buttons' names and LED words, its column
// from its own unit's LCD for touches, turns and pushes.
TEST_F(SurfaceUnitsTest, EachUnitsStripsSpeakWithTheirPlaceAcrossTheUnits) {
  for (const Placement& placement : kPlacements) {
    const std::size_t count = placement.stripsBefore.size();
    Make(count, placement.stripsBefore);
    WriteEveryLcd(count);
    for (std::size_t unit = 0; unit < count; ++unit) {
      for (int strip : {1, 8}) {
        const std::string number = std::to_string(placement.stripsBefore[unit] + strip);
        const std::string column = Quoted(" " + Upper(unit, strip) + " " + Lower(unit, strip));
        const std::string where = std::string(placement.what) + ", unit " + std::to_string(unit) + ", strip " +
                                  std::to_string(strip);
        FromDaw(unit, Short(0x90, 0x08 + strip - 1, 0x7F));
        FromDaw(unit, Short(0x90, 0x18 + strip - 1, 0x01));
        EXPECT_EQ(Spoken(), (std::vector<std::string>{Quoted("solo " + number), "\" lit\"",
                                                      Quoted(" select " + number), "\" flashing\""}))
            << where;
        FromSurface(unit, Short(0x90, 0x68 + strip - 1, 0x7F));  // fader touch
        FromSurface(unit, Short(0x90, 0x68 + strip - 1, 0x00));
        FromSurface(unit, Short(0xB0, 0x10 + strip - 1, 0x01));  // V-Pot turn
        FromSurface(unit, Short(0x90, 0x20 + strip - 1, 0x7F));  // V-Pot push
        FromSurface(unit, Short(0x90, 0x20 + strip - 1, 0x00));
        EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", column, "!", column, "!", column})) << where;
        // The same press in ID mode names the strip and sums up the row.
        EnterIdMode();
        FromSurface(unit, Short(0x90, 0x08 + strip - 1, 0x7F));
        FromSurface(unit, Short(0x90, 0x00 + strip - 1, 0x7F));
        FromSurface(unit, Short(0x90, 0x10 + strip - 1, 0x7F));
        EXPECT_EQ(Spoken(), (std::vector<std::string>{Quoted("solo " + number), Quoted("soloed " + number + "  lit. "),
                                                      Quoted("Record Arm " + number), "\"\"",
                                                      Quoted(" mute " + number), "\"\""}))
            << where;
        FromSurface(0, "90 46 7F");
        FromSurface(0, "90 5D 7F");
        FromDaw(unit, Short(0x90, 0x08 + strip - 1, 0x00));
        FromDaw(unit, Short(0x90, 0x18 + strip - 1, 0x00));
        FromSurface(0, "90 5D 00");
        FromSurface(0, "90 46 00");
        Spoken();
      }
    }
  }
}

// A label is the note's, on every unit; the numbers it has not are the
// unit's. Each key is pressed in ID mode, which says its name first.
TEST_F(SurfaceUnitsTest, CustomLabelsApplyToTheSameNoteOnEveryUnit) {
  SetButtonLabel(names, 0x08, "Solo drums");
  Make(2, {8, 0});
  struct Case {
    std::size_t unit;
    std::uint8_t note;
    const char* name;
  };
  const Case cases[] = {
      {0, 0x08, "Solo drums"}, {1, 0x08, "Solo drums"}, {0, 0x09, "solo 10"},   {1, 0x09, "solo 2"},
      {0, 0x1F, " select 16"}, {1, 0x1F, " select 8"},  {1, 0x36, "Function 1"}, {1, 0x45, "Function 16"},
      {1, 0x5A, "Home"},       {1, 0x20, " "},          {1, 0x70, " unknown 112"},
  };
  EnterIdMode();
  for (const Case& c : cases) {
    FromSurface(c.unit, Short(0x90, c.note, 0x7F));
    FromSurface(c.unit, Short(0x90, c.note, 0x00));
    const std::vector<std::string> spoken = Spoken();
    ASSERT_FALSE(spoken.empty()) << c.unit << " " << int{c.note};
    EXPECT_EQ(spoken.front(), Quoted(c.name)) << c.unit << " " << int{c.note};
  }
}

TEST_F(SurfaceUnitsTest, OnlyTheMainUnitsGestureSwitchesTheModeWhichHoldsForEveryUnit) {
  Make(2, {8, 0});
  // The extender's mode key and toggle key are keys like any other.
  for (const char* message : {"90 46 7F", "90 5D 7F", "90 5D 00", "90 46 00"}) {
    const SurfaceVerdict verdict = FromSurface(1, message);
    EXPECT_TRUE(verdict.forward) << message;
    EXPECT_FALSE(verdict.idMode || verdict.switched || verdict.ownMessage) << message;
  }
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"M3/Control\""}));
  FromSurface(0, "90 46 7F");
  Spoken();
  EXPECT_TRUE(FromSurface(0, "90 5D 7F").switched);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"I D Mode\"", "\"Stop\""}));
  FromSurface(0, "90 5D 00");
  FromSurface(0, "90 46 00");
  // In ID mode an extender's keys reach the DAW as the main unit's do.
  struct Case {
    const char* message;
    bool forward;
  };
  const Case cases[] = {
      {"90 08 7F", false},  // solo
      {"90 68 7F", false},  // fader touch
      {"90 2F 7F", true},   // bank right
      {"B0 10 01", true},   // a V-Pot
      {"90 5E 7F", false},  // play
  };
  for (const Case& c : cases) {
    const SurfaceVerdict verdict = FromSurface(1, c.message);
    EXPECT_TRUE(verdict.idMode) << c.message;
    EXPECT_EQ(verdict.forward, c.forward) << c.message;
  }
  Spoken();
  // Out again, by the main unit only.
  FromSurface(1, "90 46 7F");
  EXPECT_FALSE(FromSurface(1, "90 5D 7F").switched);
  FromSurface(0, "90 46 7F");
  EXPECT_TRUE(FromSurface(0, "90 5D 7F").switched);
  EXPECT_FALSE(FromSurface(1, "90 08 7F").idMode);
}

// The row summaries list every unit's strips left to right, whichever unit
// the pressed key is on.
TEST_F(SurfaceUnitsTest, IdModeSummariesCoverTheStripsOfEveryUnitInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stripsBefore;
    std::size_t pressedUnit;
    const char* spoken;
  };
  // Unit 0 strip 3 soloed, unit 1 strip 3 flashing, unit 3 strip 8 soloed.
  const Case cases[] = {
      {"one extender left", {8, 0, 16, 24}, 0, "soloed 3  flashing. 11  lit. 32  lit. "},
      {"one extender right", {0, 8, 16, 24}, 1, "soloed 3  lit. 11  flashing. 32  lit. "},
      {"the third on the left", {8, 16, 24, 0}, 2, "soloed 8  lit. 11  lit. 19  flashing. "},
  };
  for (const Case& c : cases) {
    Make(4, c.stripsBefore);
    FromDaw(0, "90 0A 7F");
    FromDaw(1, "90 0A 01");
    FromDaw(3, "90 0F 7F");
    EnterIdMode();
    FromSurface(c.pressedUnit, "90 08 7F");
    const std::string name = "solo " + std::to_string(c.stripsBefore[c.pressedUnit] + 1);
    EXPECT_EQ(Spoken(), (std::vector<std::string>{Quoted(name), Quoted(c.spoken)})) << c.what;
  }
}

// An extender taken away leaves nothing behind in the summaries or in what
// a returning surface gets.
TEST_F(SurfaceUnitsTest, AForgottenUnitIsNoLongerSummedUp) {
  Make(2, {0, 8});
  FromDaw(0, "90 0A 7F");
  FromDaw(1, "90 0A 7F");
  FromDaw(1, Lcd(0x00, "XT", 0x15));
  Spoken();
  announcer->ForgetUnit(1);
  EnterIdMode();
  FromSurface(0, "90 08 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"solo 1\"", "\"soloed 3  lit. \""}));
  std::vector<std::uint8_t> restore;
  announcer->AppendRestoreMessages(1, restore);
  EXPECT_TRUE(restore.empty());
}

// What only the main unit has: the timecode, the assignment display, the
// time-mode LEDs, the lit-buttons summary and the master fader.
TEST_F(SurfaceUnitsTest, TheDisplaysOfTheMainUnitAloneAreSpokenFromIt) {
  AddAssignLabel(names, 256 * (0x10 + 1) + (0x0E + 1), "Pan");
  Make(2, {8, 0});
  // An assignment character sent to an extender says nothing.
  FromDaw(1, "B0 4B 10");
  FromDaw(1, "B0 4A 0E");
  EXPECT_TRUE(Spoken().empty());
  FromDaw(0, "B0 4B 10");
  FromDaw(0, "B0 4A 0E");
  FromDaw(0, "B0 49 31");
  FromDaw(1, "B0 49 32");
  FromDaw(0, "90 32 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"\"", "\"Pan\"", "\"flip\"", "\" lit\""}));
  EnterIdMode();
  FromSurface(1, "90 5E 7F");  // play: the main unit's timecode
  FromSurface(1, "90 5F 7F");  // record: the assignment, then the lit buttons
  EXPECT_EQ(Spoken(), (std::vector<std::string>{Quoted("1" + std::string(12, ' ')), "\"Pan\"", "\"flip\"",
                                                "\" lit\""}));
}

TEST_F(SurfaceUnitsTest, AnLcdWriteLandsInItsOwnUnitsMirrorWhateverItsDeviceByte) {
  for (int device : {0x14, 0x15, 0x10, 0x11}) {
    for (std::size_t unit = 0; unit < 3; ++unit) {
      Make(3, {});
      FromDaw(unit, Lcd(0x07, "Keys   ", device));
      // The unit written to gives its rows back with the write's device
      // byte, the text in column 2; the others never had an LCD write.
      const std::string upper = "F0 00 00 66 " + HexText({static_cast<std::uint8_t>(device)}) + " 12 00 " +
                                HexText(std::vector<std::uint8_t>(7, 0x20)) + " 4B 65 79 73 20 20 20 " +
                                HexText(std::vector<std::uint8_t>(42, 0x20)) + " F7";
      for (std::size_t each = 0; each < 3; ++each) {
        const std::vector<std::string> restored = Restored(each);
        if (each == unit) {
          ASSERT_EQ(restored.size(), 2u) << unit;
          EXPECT_EQ(restored[0], upper) << HexText({static_cast<std::uint8_t>(device)}) << " to " << unit;
        } else {
          EXPECT_TRUE(restored.empty()) << HexText({static_cast<std::uint8_t>(device)}) << " to " << unit
                                        << ", unit " << each;
        }
      }
    }
  }
}

TEST_F(SurfaceUnitsTest, ShortMessagesLandInTheirOwnUnitsMirror) {
  Make(2, {});
  FromDaw(1, "90 08 7F");
  FromDaw(1, "B0 30 16");
  FromDaw(1, "E0 05 20");
  FromSurface(1, "E1 06 21");
  EXPECT_EQ(Restored(1), (std::vector<std::string>{"90 08 7F", "B0 30 16", "E0 05 20", "E1 06 21"}));
  EXPECT_TRUE(Restored(0).empty());
}

// A unit past the count is nobody's: nothing is stored or said, and its
// messages are forwarded untouched.
TEST_F(SurfaceUnitsTest, AUnitPastTheCountIsIgnored) {
  Make(2, {});
  FromDaw(2, "90 08 7F");
  FromDaw(2, Lcd(0x00, "Bass"));
  announcer->PlaceUnit(2, 40);
  const SurfaceVerdict verdict = FromSurface(2, "90 46 7F");
  EXPECT_TRUE(verdict.forward);
  EXPECT_TRUE(Spoken().empty());
  EXPECT_TRUE(Restored(2).empty());
  EXPECT_TRUE(Restored(0).empty());
  EXPECT_TRUE(Restored(1).empty());
}

// Unit 0's subjects are the numbers they always were; no two subjects of
// different units or kinds are alike.
TEST(SpeechSubjectTest, EachUnitsLedsAndColumnsAreSubjectsOfTheirOwn) {
  EXPECT_EQ(LedSubject(0, 0x08), 0x108);
  EXPECT_EQ(LedSubject(0, 0x7F), 0x17F);
  EXPECT_EQ(ColumnSubject(0, 1), 0x201);
  EXPECT_EQ(ColumnSubject(0, 8), 0x208);
  std::set<SpeechSubject> seen{kAssignmentDisplaySubject, kNoSubject};
  std::size_t made = 2;
  for (std::size_t unit = 0; unit < Announcer::kMostUnits; ++unit) {
    for (int note = 0; note < 128; ++note) {
      seen.insert(LedSubject(unit, static_cast<std::uint8_t>(note)));
      ++made;
    }
    for (int column = 1; column <= 9; ++column) {
      seen.insert(ColumnSubject(unit, column));
      ++made;
    }
  }
  EXPECT_EQ(seen.size(), made);
}

// With a slow reader utterances wait; a newer one about the same LED
// replaces the waiting one, but only on the same unit.
TEST_F(SurfaceUnitsTest, ANewerWordAboutAnotherUnitsLedReplacesNothing) {
  Make(2, {8, 0});
  standin::SetReaderDelay(50);
  // From a thread of its own, as the DAW's callbacks call: only the thread
  // that made the speech output waits for what it says.
  std::thread callbacks([this] {
    FromDaw(0, "90 32 7F");  // occupies the reader
    FromDaw(0, "90 08 7F");
    FromDaw(1, "90 08 7F");
    FromDaw(1, "90 08 00");
  });
  callbacks.join();
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"flip\"", "\" lit\"", "\"solo 9\"", "\" lit\"", "\"solo 1\"",
                                                "\" off\""}));
  standin::SetReaderDelay(0);
}

TEST_F(SurfaceUnitsTest, AnExtendersStripInUseIsAnsweredFromItsOwnUnit) {
  Make(2, {8, 0});
  Options(false, true);
  WriteEveryLcd(2);
  FromDaw(0, "E0 00 40");
  FromDaw(1, "E0 00 20");
  Spoken();
  // A touch on the extender's strip 1 nobody answers: its name and position.
  FromSurface(1, "90 68 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"U1 S1 25 percent\""}));
  FromSurface(1, "90 68 00");
  // The main unit's strip 1 answering is not the extender's answer.
  standin::AdvanceTickCount(UsePacing::kSameUseMs + 50);
  FromSurface(1, "B0 10 01");
  FromDaw(0, Lcd(0x38, "   L9  "));
  FromDaw(0, "B0 30 06");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\"U1 S1\""}));
  // Its own unit's text is.
  standin::AdvanceTickCount(UsePacing::kSameUseMs + 50);
  FromSurface(1, "B0 10 01");
  FromDaw(1, Lcd(0x38, "   L1  ", 0x15));
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!", "\" U1 S1      L1  \""}));
  // An extender has no master fader: its touch note is a key like any
  // other, named as it is without values.
  standin::AdvanceTickCount(UsePacing::kSameUseMs + 50);
  FromSurface(1, "E8 7F 7F");
  FromSurface(1, "90 70 7F");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\" unknown 112\""}));
}

TEST_F(SurfaceUnitsTest, ABankChangeIsSummedUpOverEveryUnitsStripsInTheirOrder) {
  Make(3, {8, 0, 16});
  Options(true, false);
  FromSurface(0, "90 2F 7F");
  FromDaw(0, Lcd(0x00, "Kick   Snare  "));
  FromDaw(2, Lcd(0x00, "Pad    "));
  FromDaw(1, Lcd(0x31, "Bass   "));
  FromDaw(1, "90 17 7F");
  FromDaw(2, "90 08 7F");
  FromSurface(0, "90 2F 00");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"Bank Right\"", "\"Bass muted, Kick, Snare, Pad soloed\""}));
}

// The restore messages, byte for byte.
class MirrorRestoreTest : public ::testing::Test {
 protected:
  static std::string Restored(const SurfaceMirrors& mirrors, bool mainUnit) {
    std::vector<std::uint8_t> out;
    AppendMirrorRestore(mirrors, KindOfUnit(mainUnit ? 0 : 1), out);
    return HexText(out);
  }
  void Lcd(const std::string& hex) {
    const std::vector<std::uint8_t> message = Bytes(hex);
    mirrors.UpdateLcd(message.data(), static_cast<std::uint32_t>(message.size()));
  }
  static std::string Repeat(const std::string& hexByte, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : " ") + hexByte;
    return text;
  }
  SurfaceMirrors mirrors;
};

// The surface keeps what it shows of its own until the DAW shows something.
TEST_F(MirrorRestoreTest, ANeverWrittenUnitGetsNothing) {
  EXPECT_EQ(Restored(mirrors, true), "");
  EXPECT_EQ(Restored(mirrors, false), "");
}

TEST_F(MirrorRestoreTest, OneLcdWriteGivesBothRowsBackWithTheRestBlank) {
  Lcd("F0 00 00 66 15 12 3A 41 F7");
  const std::string rows = "F0 00 00 66 15 12 00 " + Repeat("20", 56) + " F7 F0 00 00 66 15 12 38 20 20 41 " +
                           Repeat("20", 53) + " F7";
  EXPECT_EQ(Restored(mirrors, false), rows);
}

TEST_F(MirrorRestoreTest, EverythingTheDawShowedGoesBackAsItSentIt) {
  // A Logic Control's device byte; the upper row's last write runs into the
  // lower row.
  Lcd("F0 00 00 66 10 12 00 41 42 F7");
  Lcd("F0 00 00 66 10 12 36 43 44 45 F7");
  // A character no MIDI message can carry, and 1A as the DAW wrote it.
  Lcd("F0 00 00 66 10 12 3A C3 1A 46 F7");
  mirrors.MirrorDawMessage(0x90, 0x00, 0x7F);
  mirrors.MirrorDawMessage(0x90, 0x08, 0x01);
  mirrors.MirrorDawMessage(0x90, 0x10, 0x00);  // off: not sent
  mirrors.MirrorDawMessage(0x90, 0x73, 0x7F);
  mirrors.MirrorDawMessage(0x90, 0x7F, 0x40);  // a value of its own, as it came
  mirrors.MirrorDawMessage(0xB0, 0x30, 0x16);
  mirrors.MirrorDawMessage(0xB0, 0x37, 0x7B);
  mirrors.MirrorDawMessage(0xE0, 0x05, 0x20);
  mirrors.MirrorSurfaceMessage(0xE7, 0x7F, 0x7F);  // moved by the user
  mirrors.MirrorDawMessage(0xE8, 0x00, 0x40);
  mirrors.MirrorDawMessage(0xB0, 0x40, 0x30);
  mirrors.MirrorDawMessage(0xB0, 0x49, 0x00);  // a blank sent is sent back
  mirrors.MirrorDawMessage(0xB0, 0x4A, 0x0E);
  const std::string upper = "F0 00 00 66 10 12 00 41 42 " + Repeat("20", 52) + " 43 44 F7";
  const std::string lower = "F0 00 00 66 10 12 38 45 20 20 20 46 " + Repeat("20", 51) + " F7";
  const std::string leds = " 90 00 7F 90 08 01 90 73 7F 90 7F 40";
  // Rings and faders nobody set are left as the surface has them.
  const std::string rings = " B0 30 16 B0 37 7B";
  const std::string faders = " E0 05 20 E7 7F 7F E8 00 40";
  EXPECT_EQ(Restored(mirrors, true), upper + " " + lower + leds + rings + faders + " B0 40 30 B0 49 00 B0 4A 0E");
  // An extender's: the same but its master fader and displays.
  const std::string extenderFaders = faders.substr(0, faders.size() - 9);
  EXPECT_EQ(Restored(mirrors, false), upper + " " + lower + leds + rings + extenderFaders);
}

TEST_F(SurfaceUnitsTest, TheAnnouncerGivesEachUnitItsOwnMirrorBack) {
  Make(2, {8, 0});
  FromDaw(1, Lcd(0x00, "XT", 0x15));
  FromDaw(1, "90 18 7F");
  FromDaw(0, "90 19 7F");
  FromDaw(0, "B0 4B 01");
  std::vector<std::uint8_t> main;
  std::vector<std::uint8_t> extender;
  announcer->AppendRestoreMessages(0, main);
  announcer->AppendRestoreMessages(1, extender);
  // What an extender's mirror of its own messages alone gives back.
  SurfaceMirrors extenderOnly;
  const std::vector<std::uint8_t> lcd = Bytes(Lcd(0x00, "XT", 0x15));
  extenderOnly.UpdateLcd(lcd.data(), static_cast<std::uint32_t>(lcd.size()));
  extenderOnly.MirrorDawMessage(0x90, 0x18, 0x7F);
  std::vector<std::uint8_t> wanted;
  AppendMirrorRestore(extenderOnly, kExtenderKind, wanted);
  EXPECT_EQ(HexText(extender), HexText(wanted));
  EXPECT_NE(HexText(extender).find("F0 00 00 66 15 12 00 58 54 20"), std::string::npos);
  EXPECT_NE(HexText(extender).find("90 18 7F"), std::string::npos);
  EXPECT_EQ(HexText(extender).find("90 19 7F"), std::string::npos);
  // The main unit got no LCD write: its own LED and display, nothing else.
  EXPECT_EQ(HexText(main), "90 19 7F B0 4B 01");
}

}  // namespace

// A DAW may send its global LEDs to every unit (REAPER sends the rude solo
// LED and the solo key's to an XT too): an extender speaks only the LEDs of
// its strips, and keeps the others in its mirror; the main unit speaks them.
TEST_F(SurfaceUnitsTest, AnExtenderSpeaksOnlyTheLedsOfItsStrips) {
  struct Case {
    std::uint8_t note;
    bool strip;
    const char* name;  // as the main unit speaks it
  };
  const Case cases[] = {
      {0x00, true, "Record Arm 1"}, {0x0A, true, "solo 3"},   {0x1F, true, " select 8"},
      {0x32, false, "flip"},        {0x4A, false, "Read/Off"}, {0x59, false, "Loop"},
      {0x65, false, "scrub"},       {0x73, false, "rude solo "},
  };
  Make(2, {0, 8});
  for (const Case& c : cases) {
    FromDaw(1, Short(0x90, c.note, 0x01));
    const std::vector<std::string> fromExtender = Spoken();
    if (c.strip) {
      ASSERT_EQ(fromExtender.size(), 2u) << int{c.note};
      EXPECT_EQ(fromExtender[1], "\" flashing\"") << int{c.note};
    } else {
      EXPECT_TRUE(fromExtender.empty()) << int{c.note};
    }
    const std::vector<std::string> kept = Restored(1);
    EXPECT_NE(std::find(kept.begin(), kept.end(), Short(0x90, c.note, 0x01)), kept.end()) << int{c.note};
    FromDaw(0, Short(0x90, c.note, 0x01));
    EXPECT_EQ(Spoken(), (std::vector<std::string>{Quoted(c.name), "\" flashing\""})) << int{c.note};
  }
}

// A flashing LED counts as on in a bank change's summary, as REAPER shows a
// soloed track; an LED of any other value than lit or flashing counts as off.
TEST_F(SurfaceUnitsTest, ABankChangesSummaryCountsAFlashingLedAsOn) {
  Make(2, {0, 8});
  Options(true, false);
  FromSurface(0, "90 2F 7F");
  FromDaw(0, Lcd(0x00, "Kick   Snare  Bass   "));
  FromDaw(1, Lcd(0x00, "Horns  Perc   ", 0x15));
  FromDaw(0, "90 09 01");
  FromDaw(0, "90 10 7F");
  FromDaw(0, "90 12 40");
  FromDaw(1, "90 00 01");
  FromDaw(1, "90 08 01");
  FromDaw(1, "90 11 01");
  FromSurface(0, "90 2F 00");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"\"Bank Right\"",
                                                "\"Kick muted, Snare soloed, Bass, Horns armed soloed, Perc muted\""}));
}
