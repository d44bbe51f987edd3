#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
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
  // A real-time message passes a transmission still arriving; any other
  // status ends it, and it goes out as it came, before that message. What
  // the driver still delivers of it goes out as it comes, after.
  EXPECT_TRUE(Add("F0 03"));
  port->SendShort(MidiShortMessage(0xF8, 0x00, 0x00));
  port->SendShort(MidiShortMessage(0x90, 0x01, 0x7F));
  EXPECT_TRUE(Add("04 F7"));
  Settle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Out\" F8 00 00", "out \"Out\" long F0 03",
                                                   "out \"Out\" 90 01 7F", "out \"Out\" long 04 F7"}));
}

// A memory that transmissions filled still takes short messages, in their
// turn, in the places kept for them; past those they are dropped (the
// caller is told) and never sent, neither ahead of what waits nor after.
TEST_F(OutputPortTest, AFullPieceTableKeepsShortMessagesInOrderThenDropsThem) {
  standin::SetOutputHoldsLongMessages(true);
  std::size_t transmissions = 0;
  while (Add("F0 01 F7")) ++transmissions;
  EXPECT_EQ(transmissions, OutputPort::kPieces - OutputPort::kShortPlaces);
  ASSERT_EQ(AwaitTrace(1).size(), 1u);
  for (std::size_t i = 0; i < OutputPort::kShortPlaces; ++i) {
    EXPECT_TRUE(port->SendShort(MidiShortMessage(0xB0, 0x10, static_cast<std::uint8_t>(i)))) << i;
  }
  EXPECT_FALSE(port->SendShort(MidiShortMessage(0xE0, 0x10, 0x00)));
  EXPECT_TRUE(port->SendShort(MidiShortMessage(0xFE, 0x00, 0x00)));  // real-time: at once
  EXPECT_EQ(AwaitTrace(1), (std::vector<std::string>{"out \"Out\" FE 00 00"}));
  standin::SetOutputHoldsLongMessages(false);
  standin::CompletePendingOutput();
  const std::vector<std::string> sent = AwaitTrace(transmissions - 1 + OutputPort::kShortPlaces);
  ASSERT_EQ(sent.size(), transmissions - 1 + OutputPort::kShortPlaces);
  for (std::size_t i = 0; i + 1 < transmissions; ++i) EXPECT_EQ(sent[i], "out \"Out\" long F0 01 F7") << i;
  for (std::size_t i = 0; i < OutputPort::kShortPlaces; ++i) {
    char expected[32];
    std::snprintf(expected, sizeof(expected), "out \"Out\" B0 10 %02X", static_cast<unsigned>(i));
    EXPECT_EQ(sent[transmissions - 1 + i], expected);
  }
  // Neither the transmission that found no room nor the fader move follows.
  Settle();
  EXPECT_TRUE(TakeTrace().empty());
}

// A whole message of one receive buffer: F0, the marker, F7.
std::string FullPiece(const std::string& marker) {
  std::string hex = "F0";
  for (std::size_t i = 2; i < kSysExPieceSize; ++i) hex += " " + marker;
  return hex + " F7";
}

TEST_F(OutputPortTest, AFullMemoryDropsWholeMessagesOnlyAndTellsOfThem) {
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

// A DIN output holding more than the close's bound: what waits is dropped
// whole. A transmission starts only if it can end before the deadline, and
// one that is on the wire when the deadline comes is finished.
class DinOutputCloseTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    standin::AddMidiOut("Din", false, true);
    MMRESULT error = MMSYSERR_ERROR;
    port = OutputPort::Open(0, &error);
    ASSERT_NE(port, nullptr);
    TakeTrace();
  }
  void TearDown() override {
    OutputPort::Close(port);
    StandInTest::TearDown();
  }
  // A transmission of count whole pieces plus a short tail, marked.
  void AddTransmission(std::size_t count, std::uint8_t marker) {
    std::vector<std::uint8_t> piece(kSysExPieceSize, marker);
    piece.front() = 0xF0;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(port->AddPiece(piece.data(), static_cast<std::uint32_t>(piece.size()), i == 0, false));
      piece.front() = marker;
    }
    const std::uint8_t tail[2] = {marker, 0xF7};
    ASSERT_TRUE(port->AddPiece(tail, 2, false, true));
  }
  // Closes with the deadline ms from now; the long messages sent, by their
  // markers, and how long the close took.
  std::vector<std::string> CloseWithin(DWORD ms, long long* took) {
    const auto start = std::chrono::steady_clock::now();
    OutputPort::Close(port, CloseDeadline::FromNow(ms));
    port = nullptr;
    *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    standin::FlushTrace();
    std::vector<std::string> sent;
    for (const std::string& line : TakeTrace()) {
      const std::string prefix = "out \"Din\" long ";
      if (line.rfind(prefix, 0) == 0) {
        sent.push_back(line.substr(prefix.size() + (line.compare(prefix.size(), 3, "F0 ") == 0 ? 3 : 0), 2));
      }
    }
    return sent;
  }
  OutputPort* port = nullptr;
};

TEST_F(DinOutputCloseTest, WhatWaitsIsDroppedWholeAndTheCloseKeepsItsBound) {
  // Six transmissions of three pieces, 352 ms each on the cable.
  for (std::uint8_t marker = 1; marker <= 6; ++marker) AddTransmission(2, marker);
  long long took = 0;
  const std::vector<std::string> sent = CloseWithin(1000, &took);
  ASSERT_EQ(sent.size() % 3, 0u);
  ASSERT_FALSE(sent.empty());
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], sent[i - i % 3]) << i;
  EXPECT_LT(sent.size(), 18u);
  EXPECT_LT(took, 1000 + 100);
}

TEST_F(DinOutputCloseTest, ATransmissionOnTheWireWhenTheDeadlineComesIsFinished) {
  AddTransmission(5, 7);  // about a second on the cable
  AddTransmission(1, 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  long long took = 0;
  const std::vector<std::string> sent = CloseWithin(300, &took);
  EXPECT_EQ(sent, std::vector<std::string>(6, "07"));
  EXPECT_GE(took, 700);
}

// A transmission longer than half the memory goes out as it comes; when its
// input closed before its end came, the close ends it for the device: the
// piece on the wire finishes, then a lone F7.
TEST_F(DinOutputCloseTest, ATransmissionWhoseEndNeverCameIsEndedAtTheClose) {
  std::vector<std::uint8_t> piece(kSysExPieceSize, 9);
  piece.front() = 0xF0;
  const std::size_t pieces = OutputPort::kBytes / kSysExPieceSize / 2 + 6;
  for (std::size_t i = 0; i < pieces; ++i) {
    ASSERT_TRUE(port->AddPiece(piece.data(), static_cast<std::uint32_t>(piece.size()), i == 0, false));
    piece.front() = 9;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  long long took = 0;
  const std::vector<std::string> sent = CloseWithin(1000, &took);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.back(), "F7");
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.end() - 1), std::vector<std::string>(sent.size() - 1, "09"));
  EXPECT_LT(took, 1000);
}

// File/Exit 50 ms after a long transmission from the DAW has arrived, while
// the surface's DIN output sends it at 320 us a byte. A rest that can be
// through within the close's bound goes whole; one that cannot is cut where
// the wire is: the piece on the cable finishes and a lone F7 follows, so the
// device never stays inside the message. Exit keeps its bound either way.
class DinExitTest : public RunningProgram {
 protected:
  struct Line {
    long long microseconds;
    std::string text;
  };

  void StartWithDinSurface() {
    NewWorld();
    folder.Write("TVX.xml", "<names/>");
    standin::AddMidiIn("DAW in");
    standin::AddMidiIn("Surface in");
    standin::AddMidiOut("DAW out");
    standin::AddMidiOut("Surface out", false, true);
    standin::SetRegistryDword("DAW MIDI In", 0);
    standin::SetRegistryDword("DAW MIDI Out", 0);
    standin::SetRegistryDword("Mackie MIDI In", 1);
    standin::SetRegistryDword("Mackie MIDI Out", 1);
    Start();
    lines.clear();
    standin::SetTraceTimeOrigin();
    standin::SetTimedTraceSink([this](long long microseconds, const std::string& line) {
      std::lock_guard<std::mutex> lock(linesMutex);
      lines.push_back(Line{microseconds, line});
    });
  }

  // The surface's long messages, in order.
  std::vector<Line> SurfaceLongMessages() {
    standin::FlushTrace();
    std::lock_guard<std::mutex> lock(linesMutex);
    std::vector<Line> sent;
    const std::string prefix = "out \"Surface out\" long ";
    for (const Line& line : lines) {
      if (line.text.rfind(prefix, 0) == 0) sent.push_back(Line{line.microseconds, line.text.substr(prefix.size())});
    }
    return sent;
  }

  ScratchDirectory folder;
  std::mutex linesMutex;
  std::vector<Line> lines;
};

TEST_F(DinExitTest, ExitEndsATransmissionThatCannotFinishCleanlyWithinTheBound) {
  struct Case {
    std::size_t bytes;
    bool whole;  // the rest is through within the bound
  };
  // 8,000 bytes take 2.56 s on the cable; 10,000 take 3.2 s, 40,000 12.8 s.
  const Case cases[] = {{8000, true}, {10000, false}, {40000, false}};
  for (const Case& c : cases) {
    StartWithDinSurface();
    std::vector<std::uint8_t> transmission(c.bytes);
    for (std::size_t i = 0; i < c.bytes; ++i) transmission[i] = static_cast<std::uint8_t>(i % 0x7F);
    transmission.front() = 0xF0;
    transmission.back() = 0xF7;
    standin::DeliverMidi(standin::OpenMidiIn("DAW in"), transmission);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto exitAt = std::chrono::steady_clock::now();
    standin::PostToWindow(standin::FindProgramWindow("Tallyvox Lite"), WM_COMMAND, 210, 0);
    ui.join();
    const long long exitMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - exitAt).count();
    EXPECT_LT(exitMs, CloseDeadline::kLimitMs + 1000 + 200) << c.bytes;

    const std::vector<Line> sent = SurfaceLongMessages();
    ASSERT_GE(sent.size(), 2u) << c.bytes;
    std::string wire;
    for (const Line& line : sent) wire += (wire.empty() ? "" : " ") + line.text;
    if (c.whole) {
      EXPECT_TRUE(wire == HexText(transmission)) << c.bytes << ": " << wire.size() / 3 << " bytes sent";
      continue;
    }
    // Whole pieces from the start, then the end byte once the last of them
    // was through: a reset would have given that piece back at the bound.
    EXPECT_TRUE(sent.back().text == "F7") << c.bytes;
    const std::size_t pieces = sent.size() - 1;
    const std::vector<std::uint8_t> start(transmission.begin(),
                                          transmission.begin() + static_cast<std::ptrdiff_t>(pieces * kSysExPieceSize));
    EXPECT_TRUE(wire == HexText(start) + " F7") << c.bytes << ": " << wire.size() / 3 << " bytes sent";
    const long long lastPieceUs = sent[sent.size() - 2].microseconds;
    EXPECT_GE(sent.back().microseconds - lastPieceUs, static_cast<long long>(kSysExPieceSize) * 320 - 20000)
        << c.bytes;
    // What could not finish is not waited for.
    EXPECT_LT(exitMs, 1000) << c.bytes;
  }
}
