#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "midi/output_port.h"
#include "midi/messages.h"
#include "test_world.h"

TEST(MidiShortMessageTest, PacksStatusThenDataBytes) {
  EXPECT_EQ(MidiShortMessage(0x90, 0x3C, 0x7F).Packed(), 0x007F3C90u);
  // A program change keeps the third byte it was received with.
  EXPECT_EQ(MidiShortMessage(0xC0, 0x05, 0x00).Packed(), 0x000005C0u);
  EXPECT_EQ(MidiShortMessage(0xFF, 0xFF, 0xFF).Packed(), 0x00FFFFFFu);
}

TEST(MidiShortMessageTest, UnpacksOnlyTheLowThreeBytes) {
  const MidiShortMessage message = MidiShortMessage::FromPacked(0xAB7F3C90u);
  EXPECT_EQ(message.status, 0x90);
  EXPECT_EQ(message.data1, 0x3C);
  EXPECT_EQ(message.data2, 0x7F);
}

class SendTest : public StandInTest {};

TEST_F(SendTest, ShortSendToAClosedPortIsDropped) {
  EXPECT_NE(MidiShortMessage(0x90, 0, 0).Send(nullptr), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_TRUE(TakeTrace().empty());
}

class OutputPortTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    standin::AddMidiOut("Out");
    MMRESULT error = MMSYSERR_ERROR;
    port = OutputPort::Open(0, &error);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(error, static_cast<MMRESULT>(MMSYSERR_NOERROR));
    TakeTrace();
  }
  void TearDown() override {
    OutputPort::Close(port);
    StandInTest::TearDown();
  }

  bool Add(const std::string& hex) {
    const std::vector<std::uint8_t> bytes = Bytes(hex);
    return port->AddPiece(bytes.data(), static_cast<std::uint32_t>(bytes.size()), bytes.front() == 0xF0,
                          bytes.back() == 0xF7);
  }

  // For outputs held by the stand-in, which never settle: waits until the
  // trace holds count lines, for up to five seconds.
  std::vector<std::string> AwaitTrace(std::size_t count) {
    std::vector<std::string> seen;
    for (int i = 0; i < 500 && seen.size() < count; ++i) {
      standin::FlushTrace();
      for (std::string& line : TakeTrace()) seen.push_back(std::move(line));
      if (seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
  }

  OutputPort* port = nullptr;
};

TEST_F(OutputPortTest, PiecesGoOutInOrderEachAtItsOwnLength) {
  EXPECT_TRUE(Add("F0 01 F7"));
  EXPECT_TRUE(Add("F0 02 03 04 F7"));
  Settle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Out\" long F0 01 F7", "out \"Out\" long F0 02 03 04 F7"}));
  EXPECT_TRUE(port->Idle());
}

TEST_F(OutputPortTest, AMessageGoesOutOnlyOnceItsLastPieceHasCome) {
  EXPECT_TRUE(Add("F0 01 02"));
  Settle();
  EXPECT_TRUE(TakeTrace().empty());
  EXPECT_TRUE(Add("03 04 F7"));
  Settle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Out\" long F0 01 02", "out \"Out\" long 03 04 F7"}));
  // A transmission that never ended goes out as it came, before the next.
  EXPECT_TRUE(Add("F0 05"));
  EXPECT_TRUE(Add("F0 06 F7"));
  Settle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Out\" long F0 05", "out \"Out\" long F0 06 F7"}));
  EXPECT_EQ(port->DroppedMessages(), 0u);
}

// The device gets everything in the order it came: a short message waits
// behind long messages the device has yet to finish, and goes at once when
// nothing waits.
TEST_F(OutputPortTest, AShortMessageWaitsBehindLongOnesThatWaitForTheDevice) {
  standin::SetOutputHoldsLongMessages(true);
  EXPECT_TRUE(Add("F0 01 F7"));
  EXPECT_TRUE(Add("F0 02 F7"));
  port->SendShort(MidiShortMessage(0xE1, 0x00, 0x40));
  port->SendShort(MidiShortMessage(0xB0, 0x31, 0x01));
  EXPECT_EQ(AwaitTrace(1), (std::vector<std::string>{"out \"Out\" long F0 01 F7"}));
  standin::SetOutputHoldsLongMessages(false);
  standin::CompletePendingOutput();
  EXPECT_EQ(AwaitTrace(3), (std::vector<std::string>{"out \"Out\" long F0 02 F7", "out \"Out\" E1 00 40",
                                                    "out \"Out\" B0 31 01"}));
  Settle();
  // Among the pieces of a transmission still arriving only a real-time
  // message can come, and MIDI lets it through at once.
  EXPECT_TRUE(Add("F0 03"));
  port->SendShort(MidiShortMessage(0xF8, 0x00, 0x00));
  port->SendShort(MidiShortMessage(0x90, 0x01, 0x7F));
  EXPECT_TRUE(Add("04 F7"));
  Settle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Out\" F8 00 00", "out \"Out\" 90 01 7F",
                                                   "out \"Out\" long F0 03", "out \"Out\" long 04 F7"}));
}

// A whole message of one receive buffer: F0, the marker, F7.
std::string FullPiece(const std::string& marker) {
  std::string hex = "F0";
  for (std::size_t i = 2; i < kSysExPieceSize; ++i) hex += " " + marker;
  return hex + " F7";
}

TEST_F(OutputPortTest, AFullMemoryDropsWholeMessagesOnlyAndCountsThem) {
  constexpr std::size_t kFullPieces = OutputPort::kBytes / kSysExPieceSize;
  standin::SetOutputHoldsLongMessages(true);
  ASSERT_TRUE(Add(FullPiece("00")));
  ASSERT_EQ(AwaitTrace(1).size(), 1u);  // in flight, held, its bytes still in use
  for (std::size_t i = 2; i < kFullPieces; ++i) ASSERT_TRUE(Add(FullPiece("01"))) << i;
  // A two-piece message whose second piece finds no room: neither piece goes.
  EXPECT_TRUE(Add("F0 02"));
  EXPECT_FALSE(Add("03" + FullPiece("03").substr(2)));
  // The dropped message gave its room back; then the memory is full again.
  EXPECT_TRUE(Add("F0 04 F7"));
  EXPECT_FALSE(Add(FullPiece("05")));
  EXPECT_EQ(port->DroppedMessages(), 2u);
  // Told once for a flood, and again for a flood after a quiet spell.
  EXPECT_TRUE(port->TakeDropReport());
  EXPECT_FALSE(port->TakeDropReport());
  standin::AdvanceTickCount(OutputPort::kQuietSpellMs - 1000);
  EXPECT_FALSE(port->TakeDropReport());
  standin::AdvanceTickCount(OutputPort::kQuietSpellMs);
  EXPECT_TRUE(port->TakeDropReport());
  standin::SetOutputHoldsLongMessages(false);
  standin::CompletePendingOutput();
  std::vector<std::string> sent = AwaitTrace(kFullPieces - 1);
  ASSERT_EQ(sent.size(), kFullPieces - 1);
  EXPECT_EQ(sent.back(), "out \"Out\" long F0 04 F7");
  sent.pop_back();
  for (const std::string& line : sent) EXPECT_EQ(line, "out \"Out\" long " + FullPiece("01"));
  // Room again: the next message goes out.
  EXPECT_TRUE(Add("F0 05 F7"));
  EXPECT_EQ(AwaitTrace(1), (std::vector<std::string>{"out \"Out\" long F0 05 F7"}));
}

TEST_F(OutputPortTest, AMessageLongerThanHalfTheMemoryGoesOutAsItComes) {
  std::string piece = "F0";
  for (std::size_t i = 1; i < kSysExPieceSize; ++i) piece += " 11";
  std::string middle = "22";
  for (std::size_t i = 1; i < kSysExPieceSize; ++i) middle += " 22";
  ASSERT_TRUE(Add(piece));
  const std::size_t pieces = OutputPort::kBytes / kSysExPieceSize / 2 + 8;
  for (std::size_t i = 1; i < pieces; ++i) ASSERT_TRUE(Add(middle)) << i;
  Settle();
  // Past half the memory every piece goes out as it comes, before the end.
  EXPECT_EQ(TakeTrace().size(), pieces);
  EXPECT_TRUE(Add("33 F7"));
  Settle();
  EXPECT_FALSE(TakeTrace().empty());
}

TEST_F(OutputPortTest, CloseLetsWaitingMessagesFinishThenStopsWhatNeverDoes) {
  standin::SetOutputHoldsLongMessages(true);
  Add("F0 01 F7");
  Add("F0 02 F7");
  ASSERT_EQ(AwaitTrace(1).size(), 1u);
  const DWORD start = GetTickCount();
  OutputPort::Close(port);
  port = nullptr;
  EXPECT_GE(GetTickCount() - start, CloseDeadline::kLimitMs - 50);
  standin::FlushTrace();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"close out \"Out\""}));
  EXPECT_EQ(standin::OpenPortCount(), 0u);
}
