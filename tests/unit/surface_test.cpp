#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "announce/announcer.h"
#include "announce/mode_switch.h"
#include "custom_name_contents.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/lcd.h"
#include "surface/lcd_text.h"
#include "surface/leds.h"
#include "surface/rings_faders.h"
#include "surface/seven_segment.h"
#include "surface/surface_mirrors.h"
#include "test_world.h"

namespace {

// The mirrors alone: nothing here speaks or shows anything.
class SurfaceTest : public ::testing::Test {
 protected:
  void Lcd(const std::string& hex) {
    const std::vector<std::uint8_t> message = Bytes(hex);
    mirrors.UpdateLcd(message.data(), static_cast<std::uint32_t>(message.size()));
  }
  // An LCD write of text at offset, in the wire format.
  void LcdText(int offset, const std::string& text, int device = 0x14) {
    std::vector<std::uint8_t> message = {0xF0, 0x00, 0x00, 0x66, static_cast<std::uint8_t>(device), 0x12,
                                         static_cast<std::uint8_t>(offset)};
    message.insert(message.end(), text.begin(), text.end());
    message.push_back(0xF7);
    mirrors.UpdateLcd(message.data(), static_cast<std::uint32_t>(message.size()));
  }
  std::string Row(std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count; ++i) text += static_cast<char>(mirrors.LcdPosition(i));
    return text;
  }
  SurfaceMirrors mirrors;
};

// What the announcer makes of the mirrors and the names: the assignment
// display's label, the decoding of a message that may speak.
class AnnouncerTest : public StandInTest {
 protected:
  // What a returning surface would be given back: all the announcer keeps
  // of what the DAW showed.
  std::string Restored() const {
    std::vector<std::uint8_t> out;
    announcer.AppendRestoreMessages(0, out);
    return HexText(out);
  }
  void Press(std::uint8_t note, std::uint8_t velocity) {
    const SurfaceVerdict verdict = announcer.JudgeSurfaceMessage(0, kNoteOn, note, velocity);
    announcer.AnnounceSurfaceMessage(0, verdict, kNoteOn, note, velocity);
  }

  CustomNames names;
  SpeechOutput speech;
  Announcer announcer{1, names, speech};
};

TEST(LcdWriteOffsetTest, RecognisesOnlyLcdWritesWithAnOffsetByte) {
  struct Case {
    const char* message;
    int offset;
  };
  const Case cases[] = {
      {"F0 00 00 66 14 12 00 41 F7", 0},
      {"F0 00 00 66 15 12 38 41 F7", 0x38},
      {"F0 00 00 66 10 12 07 41 F7", 0x07},  // a Logic Control
      {"F0 00 00 66 11 12 08 41 F7", 0x08},  // its extender
      {"F0 00 00 66 14 12 7F F7", 0x7F},   // an empty text still has its offset
      {"F0 00 00 66 14 12 F7", -1},        // closes before the offset byte
      {"F0 00 00 66 14 13 00 41 F7", -1},  // another command
      {"F0 00 00 66 16 12 00 41 F7", -1},  // another device
      {"F0 00 00 66 12 12 00 41 F7", -1},
      {"F0 00 00 67 14 12 00 41 F7", -1},  // another maker
      {"F0 00 01 66 14 12 00 41 F7", -1},
      {"F7 00 00 66 14 12 00 41 F7", -1},
      {"F0 F7", -1},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> message = Bytes(c.message);
    EXPECT_EQ(LcdWriteOffset(message.data(), static_cast<std::uint32_t>(message.size())), c.offset) << c.message;
  }
}

TEST(LcdWriteTouchesColumnTest, AWriteTouchesTheColumnsOfThePositionsItStores) {
  struct Case {
    const char* message;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {"F0 00 00 66 14 12 00 41 42 43 44 45 46 47 F7", {1}},           // strip 1's name
      {"F0 00 00 66 14 12 38 41 42 43 44 45 46 47 F7", {1}},           // strip 1's value
      {"F0 00 00 66 14 12 06 41 42 F7", {1, 2}},                       // across a column's edge
      {"F0 00 00 66 14 12 36 41 42 43 F7", {8, 1}},                    // from the upper row into the lower
      {"F0 00 00 66 14 12 31 41 F7", {8}},
      {"F0 00 00 66 14 12 38 F7", {}},                                 // an empty text stores nothing
      {"F0 00 00 66 14 13 00 41 F7", {}},                              // no LCD write
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> message = Bytes(c.message);
    for (int column = 1; column <= kStrips; ++column) {
      const bool wanted = std::find(c.columns.begin(), c.columns.end(), column) != c.columns.end();
      EXPECT_EQ(LcdWriteTouchesColumn(message.data(), static_cast<std::uint32_t>(message.size()), column), wanted)
          << c.message << " column " << column;
    }
  }
}

TEST_F(SurfaceTest, AFullWriteFillsBothRows) {
  std::string text;
  for (int i = 0; i < 112; ++i) text += static_cast<char>('!' + i % 90);
  LcdText(0, text);
  EXPECT_EQ(Row(0, 112), text);
  EXPECT_EQ(mirrors.ColumnText(1), " " + text.substr(0, 7) + " " + text.substr(56, 7));
  EXPECT_EQ(mirrors.ColumnText(8), " " + text.substr(49, 7) + " " + text.substr(105, 7));
}

TEST_F(SurfaceTest, AWriteRunsFromTheUpperRowIntoTheLowerOne) {
  LcdText(50, "ABCDEFGHIJ");
  EXPECT_EQ(Row(50, 10), "ABCDEFGHIJ");
  EXPECT_EQ(mirrors.LcdPosition(49), 0x1A);
  EXPECT_EQ(mirrors.LcdPosition(60), 0x1A);
  // Position 55, the last of the upper row, now shows in column 8; the rest
  // begins the lower row, under column 1.
  EXPECT_EQ(mirrors.ColumnText(8), " \x1A" "ABCDEF " + std::string(6, '\x1A'));
  EXPECT_EQ(mirrors.ColumnText(1), " " + std::string(7, '\x1A') + " GHIJ\x1A\x1A\x1A");
}

TEST_F(SurfaceTest, EveryDeviceByteWritesTheOneMirror) {
  LcdText(0, "Drums", 0x14);
  LcdText(7, "Bass", 0x15);
  LcdText(14, "Keys", 0x10);
  LcdText(21, "Vox", 0x11);
  EXPECT_EQ(Row(0, 24), "Drums\x1A\x1A" "Bass\x1A\x1A\x1A" "Keys\x1A\x1A\x1A" "Vox");
}

TEST_F(SurfaceTest, WritesThatAreNotLcdWritesOrCarryNoTextChangeNothing) {
  Lcd("F0 00 00 66 14 13 00 41 42 F7");
  Lcd("F0 00 00 66 14 12 00 F7");
  Lcd("F0 00 00 66 14 12 F7");
  LcdText(112, "XYZ");
  LcdText(127, "XYZ");
  for (std::size_t i = 0; i < kLcdSize; ++i) EXPECT_EQ(mirrors.LcdPosition(i), (i == 55 || i == 111) ? 0 : 0x1A);
}

TEST_F(SurfaceTest, TextPastTheEndIsCutAtPosition111) {
  LcdText(110, "ABCDE");
  EXPECT_EQ(mirrors.LcdPosition(110), 'A');
  EXPECT_EQ(mirrors.LcdPosition(111), 'B');
}

TEST_F(SurfaceTest, ColumnTextSkipsEmptyPositions) {
  const std::string unwritten7(7, '\x1A');
  const std::string unwritten6(6, '\x1A');
  EXPECT_EQ(mirrors.ColumnText(1), " " + unwritten7 + " " + unwritten7);
  EXPECT_EQ(mirrors.ColumnText(8), " " + unwritten6 + " " + unwritten6);
  LcdText(7, std::string("Ke\0ys", 5));
  EXPECT_EQ(mirrors.ColumnText(2), " Keys\x1A\x1A " + unwritten7);
}

TEST(SegmentCharTextTest, BothEndsOfEveryRange) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0x00, " "},           {0x01, " A "},          {0x1A, " Z "},          {0x1B, "["},
      {0x1F, "_"},           {0x20, " "},            {0x21, " graphic 33 "}, {0x27, " graphic 39 "},
      {0x28, "("},           {0x30, "0"},            {0x31, "1"},            {0x39, "9"},
      {0x3A, " graphic 58 "}, {0x40, " graphic 64 "}, {0x41, "A dot "},      {0x5A, "Z dot "},
      {0x5B, " graphic 91 "}, {0x6F, " graphic 111 "}, {0x70, "0 dot "},     {0x71, "1 dot "},
      {0x79, "9 dot "},      {0x7A, " graphic 122 "}, {0x7E, " graphic 126 "}, {0x7F, " "},
      {0x80, " "},           {0xFF, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentCharText(static_cast<std::uint8_t>(c.code)), c.text) << c.code;
}

TEST_F(SurfaceTest, TimecodeIsSpokenFromPositionTenGroupedThreeTwoFive) {
  EXPECT_EQ(mirrors.TimecodeText(), std::string(13, ' '));
  const auto set = [&](const std::vector<int>& codes) {  // positions 10 down to 1
    for (std::size_t i = 0; i < codes.size(); ++i) {
      mirrors.UpdateSegmentDigit(static_cast<std::uint8_t>(0x49 - i), static_cast<std::uint8_t>(codes[i]));
    }
  };
  set({0x30, 0x30, 0x31, 0x30, 0x32, 0x30, 0x31, 0x30, 0x30, 0x30});
  EXPECT_EQ(mirrors.TimecodeText(), "001 02 01000 ");
  set({0x20, 0x20, 0x71, 0x30, 0x72, 0x30, 0x71, 0x30, 0x30, 0x30});
  EXPECT_EQ(mirrors.TimecodeText(), "  1 dot  02 dot  01 dot 000 ");
}

TEST_F(SurfaceTest, AssignmentKeyCountsFromOne) {
  EXPECT_EQ(mirrors.AssignmentKey(), 257);
  mirrors.UpdateSegmentDigit(0x4B, 0x10);
  EXPECT_EQ(mirrors.AssignmentKey(), 256 * 17 + 1);
  mirrors.UpdateSegmentDigit(0x4A, 0x0E);
  EXPECT_EQ(mirrors.AssignmentKey(), 256 * 17 + 15);
}

TEST_F(AnnouncerTest, FindAssignLabelTakesTheLastOfDuplicateCodes) {
  AddAssignLabel(names, 4367, "Pan");
  AddAssignLabel(names, 257, "Blank");
  AddAssignLabel(names, 4367, "Panorama");
  EXPECT_EQ(names.Current().FindAssignLabel(4367), "Panorama");
  EXPECT_EQ(names.Current().FindAssignLabel(257), "Blank");
  EXPECT_EQ(names.Current().FindAssignLabel(258), "");
  // In ID mode record says the assignment display's label, of the blank
  // display here (no LED is lit to follow it).
  for (std::uint8_t note : {ModeSwitch::kModeKey, ModeSwitch::kToggleKey}) Press(note, kPressed);
  for (std::uint8_t note : {ModeSwitch::kToggleKey, ModeSwitch::kModeKey}) Press(note, kReleased);
  TakeTrace();
  Press(kRecord, kPressed);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"saytools SAPISay \"Blank\""}));
}

// The mirrors only store; what the DAW's messages make the program say is
// decided from what the mirroring reports.
TEST_F(SurfaceTest, MirroringReportsWhatChanged) {
  struct Case {
    std::uint8_t status, data1, data2;
    DawChange change;
  };
  const Case cases[] = {
      {0x90, 0x00, 0x7F, DawChange::Led},          {0x90, 0x73, 0x01, DawChange::Led},
      {0x90, 0x7F, 0x40, DawChange::Led},          {0x90, 0x80, 0x7F, DawChange::Nothing},
      {0x90, 0x00, 0x7F, DawChange::LedRepeated},  {0x90, 0x73, 0x00, DawChange::Led},
      {0x90, 0x73, 0x01, DawChange::Led},
      {0xB0, 0x40, 0x30, DawChange::TimecodeDigit}, {0xB0, 0x49, 0x31, DawChange::TimecodeDigit},
      {0xB0, 0x4A, 0x0E, DawChange::AssignmentDigit}, {0xB0, 0x4B, 0x10, DawChange::AssignmentDigit},
      {0xB0, 0x4B, 0x10, DawChange::AssignmentDigitRepeated},
      {0xB0, 0x3F, 0x05, DawChange::Nothing},      {0xB0, 0x4C, 0x05, DawChange::Nothing},
      {0x91, 0x00, 0x7F, DawChange::Nothing},
      // Rings on 30 to 37; 38 is no ring, and a ring's unused bits are kept.
      {0xB0, 0x30, 0x16, DawChange::Ring},         {0xB0, 0x37, 0x7F, DawChange::Ring},
      {0xB0, 0x38, 0x16, DawChange::Nothing},
      // Faders on channels 1 to 9 (the master); 10 to 16 move nothing.
      {0xE0, 0x00, 0x40, DawChange::Fader},        {0xE8, 0x7F, 0x7F, DawChange::Fader},
      {0xE9, 0x00, 0x40, DawChange::Nothing},      {0xEF, 0x00, 0x40, DawChange::Nothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mirrors.MirrorDawMessage(c.status, c.data1, c.data2), c.change)
        << HexText({c.status, c.data1, c.data2});
  }
  EXPECT_EQ(mirrors.Led(0x00), 0x7F);
  EXPECT_EQ(mirrors.Led(0x73), 0x01);
  EXPECT_EQ(mirrors.Led(0x7F), 0x40);
  EXPECT_EQ(mirrors.TimecodeText(), "1" + std::string(10, ' ') + "0 ");
  EXPECT_EQ(mirrors.AssignmentKey(), 256 * 17 + 15);
  EXPECT_EQ(mirrors.Ring(1), 0x16);
  EXPECT_EQ(mirrors.Ring(8), 0x7F);
  EXPECT_EQ(mirrors.FaderPosition(1), 0x2000);
  EXPECT_EQ(mirrors.FaderPosition(9), kFaderTop);
}

// The surface's own moves set the faders too; nothing else from it does.
TEST_F(SurfaceTest, TheUsersFaderMovesAreMirrored) {
  EXPECT_TRUE(mirrors.MirrorSurfaceMessage(0xE1, 0x05, 0x20));
  EXPECT_FALSE(mirrors.MirrorSurfaceMessage(0xE9, 0x7F, 0x7F));
  EXPECT_FALSE(mirrors.MirrorSurfaceMessage(0xB0, 0x31, 0x06));
  EXPECT_EQ(mirrors.FaderPosition(2), 0x20 * 128 + 5);
  EXPECT_EQ(mirrors.Ring(2), 0);
  for (int fader : {1, 3, 9}) EXPECT_EQ(mirrors.FaderPosition(fader), 0) << fader;
}

TEST(RingWordsTest, EachModeSaysItsPositions) {
  struct Case {
    std::uint8_t value;
    const char* words;
  };
  const Case cases[] = {
      // Dot mode, centre LED off and on.
      {0x00, ""}, {0x01, "left 5"}, {0x05, "left 1"}, {0x06, "centre"}, {0x07, "right 1"}, {0x0B, "right 5"},
      {0x46, "centre"},
      // Boost/cut.
      {0x11, "left 5"}, {0x16, "centre"}, {0x1B, "right 5"},
      // Wrap and spread.
      {0x20, ""}, {0x21, "1 of 11"}, {0x2B, "11 of 11"}, {0x31, "1 of 6"}, {0x36, "6 of 6"},
      // Positions no mode has.
      {0x0C, ""}, {0x0F, ""}, {0x2C, ""}, {0x37, ""}, {0x3B, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RingWords(c.value), c.words) << HexText({c.value});
}

TEST(FaderWordsTest, AWholePercentageOfTheTravel) {
  struct Case {
    std::uint16_t position;
    const char* words;
  };
  const Case cases[] = {{0, "0 percent"},       {81, "0 percent"},       {82, "1 percent"},
                        {0x2000, "50 percent"}, {11796, "72 percent"},   {16301, "99 percent"},
                        {16302, "100 percent"}, {kFaderTop, "100 percent"}, {0xFFFF, "100 percent"}};
  for (const Case& c : cases) EXPECT_EQ(FaderWords(c.position), c.words) << c.position;
}

// Which LCD texts are read as UTF-8, and how much of them.
TEST(LcdTextTest, OnlyValidUtf8WithAMultiByteSequenceIsReadAsUtf8) {
  struct Case {
    const char* bytes;
    std::size_t utf8Length;
    const char* spoken;  // in Windows-1252, the stand-in's code page
  };
  const Case cases[] = {
      {"Bass   ", 0, "Bass   "},                   // plain ASCII: as it stands
      {"Ch\xC3\xB6re ", 7, "Ch\xF6re "},            // valid
      {"Ch\xC3\xB6r\xC3", 5, "Ch\xF6r"},           // a sequence cut at the end is left out
      {"\xE2\x82\xAC\xE2\x82", 3, "\x80"},           // the euro sign, then a cut one
      {"Ch\xF6re  ", 0, "Ch\xF6re  "},              // Windows-1252 text: as it stands
      {"\xC3\xB6\xB6", 0, "\xC3\xB6\xB6"},             // a stray continuation byte
      {"\xC0\x80" "ab", 0, "\xC0\x80" "ab"},             // an overlong form
      {"\xED\xA0\x80", 0, "\xED\xA0\x80"},            // a surrogate
      {"\xF5\x80\x80\x80", 0, "\xF5\x80\x80\x80"},     // past the last code point
      {"ab\xC3", 0, "ab\xC3"},                    // nothing whole of more than one byte
      {"\xF0\x9F\x8E\xB8", 4, "?"},              // a guitar: no such character in 1252
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Length(c.bytes), c.utf8Length) << standin::Quote(c.bytes);
    EXPECT_EQ(SpokenLcdText(c.bytes), c.spoken) << standin::Quote(c.bytes);
  }
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x8E\xB8", 4), (WideText{0xD83C, 0xDFB8}));
}

TEST_F(SurfaceTest, EachRowOfAColumnIsReadOnItsOwn) {
  // Column 2: a UTF-8 name cut after its sixth byte, a Windows-1252 value.
  LcdText(0x07, "Ch\xC3\xB6re\xC3");
  LcdText(0x3F, "  \xB1" "1.0 ");
  EXPECT_EQ(mirrors.ColumnText(2), " Ch\xF6re \x20\x20\xB1" "1.0 ");
  EXPECT_EQ(mirrors.ColumnRow(2, 0), "Ch\xC3\xB6re\xC3");
}

TEST_F(AnnouncerTest, OnlyChannelOneNoteOnAndControlChangeAreDecoded) {
  standin::Readers readers;
  readers.jaws = true;
  standin::SetReaders(readers);
  announcer.AnnounceDawMessage(0, 0x91, 0x00, 0x7F);  // channel 2
  announcer.AnnounceDawMessage(0, 0x80, 0x00, 0x00);  // Note Off
  announcer.AnnounceDawMessage(0, 0xB1, 0x40, 0x30);  // control change, channel 2
  announcer.AnnounceDawMessage(0, 0xB0, 0x4C, 0x05);  // not a display controller
  announcer.AnnounceDawMessage(0, 0xB0, 0x3F, 0x05);
  announcer.AnnounceDawMessage(0, 0x90, 0x80, 0x7F);  // no MIDI note
  announcer.AnnounceDawMessage(0, 0xE0, 0x00, 0x40);
  EXPECT_TRUE(TakeTrace().empty());
  // No LED, timecode or assignment character is kept: only channel 1's
  // fader.
  EXPECT_EQ(Restored(), "E0 00 40");
}

}  // namespace
