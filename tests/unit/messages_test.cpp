#include <gtest/gtest.h>

#include <thread>

#include "midi/long_message_outbox.h"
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

TEST_F(SendTest, ShortSendInitialisesComOnTheSendingThread) {
  standin::AddMidiOut("Out");
  HMIDIOUT output = nullptr;
  ASSERT_EQ(midiOutOpen(&output, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  bool initialisedBefore = true;
  bool initialisedAfter = false;
  std::thread sender([&] {
    initialisedBefore = standin::ComInitializedOnThisThread();
    MidiShortMessage(0x90, 0x3C, 0x7F).Send(output);
    initialisedAfter = standin::ComInitializedOnThisThread();
  });
  sender.join();
  EXPECT_FALSE(initialisedBefore);
  EXPECT_TRUE(initialisedAfter);
  midiOutClose(output);
  const auto trace = TakeTrace();
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[1], "out \"Out\" 90 3C 7F");
}

TEST_F(SendTest, ShortSendToAClosedPortIsDropped) {
  EXPECT_NE(MidiShortMessage(0x90, 0, 0).Send(nullptr), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_TRUE(TakeTrace().empty());
}

TEST(SysExBufferTest, CopiesExactlyTheRecordedBytes) {
  const std::uint8_t area[12] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0xF7, 0xF7, 0x55, 0xF7};
  SysExBuffer buffer;
  ASSERT_TRUE(buffer.AssignFrom(area, 9));
  ASSERT_EQ(buffer.Length(), 9u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + 9),
            std::vector<std::uint8_t>(area, area + 9));
}

TEST(SysExBufferTest, NothingRecordedLeavesTheBufferAlone) {
  const std::uint8_t area[3] = {0xF0, 0x01, 0xF7};
  SysExBuffer buffer;
  ASSERT_TRUE(buffer.AssignFrom(area, 3));
  EXPECT_FALSE(buffer.AssignFrom(area, 0));
  EXPECT_EQ(buffer.Length(), 3u);
}

TEST(SysExBufferTest, NeverCopiesMoreThanOneReceiveBuffer) {
  std::vector<std::uint8_t> area(kSysExBufferSize + 100, 0x11);
  SysExBuffer buffer;
  ASSERT_TRUE(buffer.AssignFrom(area.data(), static_cast<std::uint32_t>(area.size())));
  EXPECT_EQ(buffer.Length(), kSysExBufferSize);
}

class OutboxTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    standin::AddMidiOut("Out");
    ASSERT_EQ(midiOutOpen(&output, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  }
  SysExBuffer Piece(std::uint8_t marker) {
    const std::uint8_t bytes[3] = {0xF0, marker, 0xF7};
    SysExBuffer piece;
    piece.AssignFrom(bytes, 3);
    return piece;
  }
  HMIDIOUT output = nullptr;
};

TEST_F(OutboxTest, SendsEachPieceAtItsOwnLength) {
  LongMessageOutbox outbox;
  EXPECT_EQ(outbox.Send(output, Piece(0x01)), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  outbox.Drain(output);
  EXPECT_EQ(midiOutClose(output), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  const auto trace = TakeTrace();
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[1], "out \"Out\" long F0 01 F7");
}

TEST_F(OutboxTest, PendingPiecesStayOwnedUntilDrainedThenTheOutputCloses) {
  standin::SetOutputHoldsLongMessages(true);
  LongMessageOutbox outbox;
  for (std::uint8_t i = 0; i < 3; ++i) outbox.Send(output, Piece(i));
  // The system still owns them: the output cannot close yet.
  EXPECT_EQ(midiOutClose(output), static_cast<MMRESULT>(MIDIERR_STILLPLAYING));
  standin::CompletePendingOutput();
  outbox.Drain(output);
  EXPECT_EQ(midiOutClose(output), static_cast<MMRESULT>(MMSYSERR_NOERROR));
}

TEST_F(OutboxTest, DrainStopsPiecesTheOutputNeverFinishes) {
  standin::SetOutputHoldsLongMessages(true);
  LongMessageOutbox outbox;
  outbox.Send(output, Piece(1));
  const DWORD start = GetTickCount();
  outbox.Drain(output);
  EXPECT_GE(GetTickCount() - start, LongMessageOutbox::kDrainWaitMs - 50);
  EXPECT_EQ(midiOutClose(output), static_cast<MMRESULT>(MMSYSERR_NOERROR));
}

TEST_F(OutboxTest, CompletedSlotsAreReusedRoundTheRing) {
  LongMessageOutbox outbox;
  for (std::size_t i = 0; i < 3 * LongMessageOutbox::kSlots; ++i) {
    ASSERT_EQ(outbox.Send(output, Piece(static_cast<std::uint8_t>(i))),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
  }
  outbox.Drain(output);
  EXPECT_EQ(midiOutClose(output), static_cast<MMRESULT>(MMSYSERR_NOERROR));
}

TEST_F(OutboxTest, AFullRingWaitsForTheOutputThenDropsTheNewPiece) {
  standin::SetOutputHoldsLongMessages(true);
  LongMessageOutbox outbox;
  for (std::size_t i = 0; i < LongMessageOutbox::kSlots; ++i) outbox.Send(output, Piece(1));
  TakeTrace();
  EXPECT_EQ(outbox.Send(output, Piece(2)), static_cast<MMRESULT>(MIDIERR_STILLPLAYING));
  EXPECT_TRUE(TakeTrace().empty());
  standin::CompletePendingOutput();
  outbox.Drain(output);
  EXPECT_EQ(midiOutClose(output), static_cast<MMRESULT>(MMSYSERR_NOERROR));
}
