#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "app/surface_bridge.h"
#include "test_world.h"

namespace {

class RoutingTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    standin::AddMidiIn("DAW in");
    standin::AddMidiIn("Surface in");
    standin::AddMidiOut("DAW out");
    standin::AddMidiOut("Surface out");
    bridge = std::make_unique<SurfaceBridge>();
    ASSERT_TRUE(bridge->OpenDawOutput(0));
    ASSERT_TRUE(bridge->OpenDawInput(0));
    ASSERT_TRUE(bridge->OpenSurfaceOutput(1));
    ASSERT_TRUE(bridge->OpenSurfaceInput(1));
    TakeTrace();
  }
  void TearDown() override {
    bridge.reset();
    StandInTest::TearDown();
  }

  void FromDaw(const std::string& hex) { standin::DeliverMidi(bridge->dawIn, Bytes(hex)); }
  void FromSurface(const std::string& hex) { standin::DeliverMidi(bridge->surfaceIn, Bytes(hex)); }

  // Every byte the trace shows sent as long messages to NAME, in order.
  static std::vector<std::string> LongMessagesTo(const std::vector<std::string>& trace,
                                                 const std::string& name) {
    std::vector<std::string> pieces;
    const std::string prefix = "out \"" + name + "\" long ";
    for (const std::string& line : trace) {
      if (line.rfind(prefix, 0) == 0) pieces.push_back(line.substr(prefix.size()));
    }
    return pieces;
  }

  std::unique_ptr<SurfaceBridge> bridge;
};

std::vector<std::uint8_t> SysEx(std::size_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(length);
  bytes[0] = 0xF0;
  for (std::size_t i = 1; i + 1 < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0x7F);
  bytes[length - 1] = 0xF7;
  return bytes;
}

TEST_F(RoutingTest, ShortMessagesPassBothWaysUnchanged) {
  FromDaw("90 3C 7F");
  FromSurface("B0 10 41");
  FromDaw("C0 05");
  // No screen reader runs: the V-Pot's announcement goes to SAPI.
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "out \"Surface out\" 90 3C 7F", "out \"DAW out\" B0 10 41",
                             "saytools SAPISay \" \\u001A\\u001A\\u001A\\u001A\\u001A\\u001A\\u001A "
                             "\\u001A\\u001A\\u001A\\u001A\\u001A\\u001A\\u001A\"",
                             "out \"Surface out\" C0 05 00"}));
}

TEST_F(RoutingTest, SysExIsForwardedExactlyAsRecordedInBothDirections) {
  FromDaw("F0 00 00 66 14 12 00 41 F7");
  FromSurface("F0 00 00 66 14 01 F7");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Surface out\" long F0 00 00 66 14 12 00 41 F7",
                                                   "out \"DAW out\" long F0 00 00 66 14 01 F7"}));
}

TEST_F(RoutingTest, AShorterMessageAfterALongerOneCarriesNoOldBytes) {
  FromDaw("F0 01 02 03 04 05 06 F7");
  FromDaw("F0 09 F7");
  EXPECT_EQ(LongMessagesTo(TakeTrace(), "Surface out"),
            (std::vector<std::string>{"F0 01 02 03 04 05 06 F7", "F0 09 F7"}));
}

TEST_F(RoutingTest, TransmissionsLongerThanABufferArriveWholePieceByPiece) {
  struct Case {
    std::size_t length;
    std::size_t pieces;
  };
  // One buffer exactly, one byte over, and longer than all queued buffers
  // together.
  for (const Case& c : {Case{512, 1}, Case{513, 2}, Case{600, 2},
                        Case{kReceiveBuffers * kReceiveAreaSize + 300, kReceiveBuffers + 1}}) {
    const std::vector<std::uint8_t> message = SysEx(c.length, static_cast<std::uint8_t>(c.length));
    standin::DeliverMidi(bridge->dawIn, message);
    const auto pieces = LongMessagesTo(TakeTrace(), "Surface out");
    EXPECT_EQ(pieces.size(), c.pieces) << c.length;
    std::string joined;
    for (const std::string& piece : pieces) joined += (joined.empty() ? "" : " ") + piece;
    EXPECT_EQ(joined, HexText(message)) << c.length;
    EXPECT_EQ(bridge->dawSysExState.load() & kSysExInProgress, 0) << c.length;
  }
}

TEST_F(RoutingTest, ABufferWithoutF7MarksAMessageInProgressUntilItsEnd) {
  standin::DeliverMidi(bridge->dawIn, SysEx(700, 3));
  EXPECT_EQ(bridge->dawSysExState.load(), 0);
  // A transmission that never ends fills one buffer and leaves the bit set.
  std::vector<std::uint8_t> endless = SysEx(kReceiveAreaSize + 10, 1);
  endless.back() = 0x01;
  standin::DeliverMidi(bridge->dawIn, endless);
  EXPECT_EQ(bridge->dawSysExState.load(), kSysExInProgress);
  FromDaw("F0 01 F7");  // the driver goes on filling the same buffer
  EXPECT_EQ(bridge->dawSysExState.load(), 0);
  EXPECT_EQ(standin::QueuedBufferCount(bridge->dawIn), kReceiveBuffers);
}

TEST_F(RoutingTest, OnlyAMessageWholeInOneBufferReachesTheLcd) {
  const std::string unwritten(7, '\x1A');
  // The second piece of a long transmission ends with F7 but is no message.
  std::vector<std::uint8_t> longWrite = Bytes("F0 00 00 66 14 12 00");
  longWrite.resize(kReceiveAreaSize + 7, 'x');
  longWrite.push_back(0xF7);
  standin::DeliverMidi(bridge->dawIn, longWrite);
  EXPECT_EQ(bridge->ColumnText(1), " " + unwritten + " " + unwritten);
  // A transmission that filled a buffer and never ended does not keep the
  // next message from being read.
  std::vector<std::uint8_t> broken = Bytes("F0 00 00 66 14 12 00");
  broken.resize(kReceiveAreaSize, 'y');
  standin::DeliverMidi(bridge->dawIn, broken);
  FromDaw("F0 00 00 66 14 12 00 44 72 75 6D 73 F7");
  EXPECT_EQ(bridge->ColumnText(1), " Drums\x1A\x1A " + unwritten);
}

TEST_F(RoutingTest, ALongErrorBufferIsQueuedAgainAndNotForwarded) {
  MIDIHDR* header = standin::TakeQueuedBuffer(bridge->dawIn);
  ASSERT_NE(header, nullptr);
  header->lpData[0] = static_cast<char>(0xF0);
  header->dwBytesRecorded = 1;
  bridge->dawSysExState.store(kSysExInProgress);
  DawInputCallback(bridge->dawIn, MIM_LONGERROR, reinterpret_cast<DWORD_PTR>(&bridge->dawInContext),
                   reinterpret_cast<DWORD_PTR>(header), 0);
  EXPECT_TRUE(TakeTrace().empty());
  EXPECT_EQ(bridge->dawSysExState.load(), 0);
  EXPECT_EQ(standin::QueuedBufferCount(bridge->dawIn), kReceiveBuffers);
}

TEST_F(RoutingTest, WhileClosingAReturnedBufferIsNeitherForwardedNorQueuedAgain) {
  MIDIHDR* header = standin::TakeQueuedBuffer(bridge->dawIn);
  ASSERT_NE(header, nullptr);
  const std::vector<std::uint8_t> message = Bytes("F0 01 F7");
  std::copy(message.begin(), message.end(), header->lpData);
  header->dwBytesRecorded = 3;
  bridge->dawSysExState.fetch_or(kPortClosing);
  DawInputCallback(bridge->dawIn, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(&bridge->dawInContext),
                   reinterpret_cast<DWORD_PTR>(header), 0);
  EXPECT_TRUE(TakeTrace().empty());
  EXPECT_EQ(standin::QueuedBufferCount(bridge->dawIn), kReceiveBuffers - 1);
}

TEST_F(RoutingTest, ForeignOrMissingHeadersAreIgnored) {
  MIDIHDR foreign = {};
  char data[4] = {static_cast<char>(0xF0), 0x01, static_cast<char>(0xF7), 0};
  foreign.lpData = data;
  foreign.dwBufferLength = 4;
  foreign.dwBytesRecorded = 3;
  for (DWORD_PTR param1 : {DWORD_PTR{0}, reinterpret_cast<DWORD_PTR>(&foreign)}) {
    DawInputCallback(bridge->dawIn, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(&bridge->dawInContext), param1, 0);
    SurfaceInputCallback(bridge->surfaceIn, MIM_LONGDATA,
                         reinterpret_cast<DWORD_PTR>(&bridge->surfaceInContext), param1, 0);
  }
  EXPECT_TRUE(TakeTrace().empty());
  EXPECT_EQ(standin::QueuedBufferCount(bridge->dawIn), kReceiveBuffers);
}

TEST_F(RoutingTest, ClosingAPathSetsTheClosingBitAndReopeningClearsIt) {
  FromDaw("F0 01");  // leaves a buffer partly filled
  bridge->CloseDawToSurface();
  EXPECT_EQ(bridge->dawSysExState.load() & kPortClosing, kPortClosing);
  EXPECT_EQ(bridge->dawIn, nullptr);
  EXPECT_EQ(bridge->surfaceOut, nullptr);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"close in \"DAW in\"", "close out \"Surface out\""}));

  // Closing again does nothing further.
  bridge->CloseDawToSurface();
  EXPECT_TRUE(TakeTrace().empty());

  ASSERT_TRUE(bridge->OpenSurfaceOutput(1));
  ASSERT_TRUE(bridge->OpenDawInput(0));
  EXPECT_EQ(bridge->dawSysExState.load(), 0);
  TakeTrace();
  FromDaw("F0 02 F7");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Surface out\" long F0 02 F7"}));
}

TEST_F(RoutingTest, CloseAllPortsClosesTheSurfacePathFirst) {
  bridge->CloseAllPorts();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"close in \"Surface in\"", "close out \"DAW out\"",
                                                   "close in \"DAW in\"", "close out \"Surface out\""}));
  EXPECT_EQ(standin::OpenPortCount(), 0u);
}

TEST_F(RoutingTest, BothInputsAtOnce) {
  constexpr int kMessages = 300;
  std::thread daw([&] {
    for (int i = 0; i < kMessages; ++i) {
      FromDaw(i % 3 == 0 ? "F0 00 00 66 14 12 00 41 42 F7" : "90 20 7F");
    }
  });
  std::thread surface([&] {
    for (int i = 0; i < kMessages; ++i) FromSurface(i % 3 == 0 ? "F0 7E 00 F7" : "B0 10 01");
  });
  daw.join();
  surface.join();
  const auto trace = TakeTrace();
  int toSurface = 0;
  int toDaw = 0;
  for (const std::string& line : trace) {
    toSurface += line.rfind("out \"Surface out\"", 0) == 0;
    toDaw += line.rfind("out \"DAW out\"", 0) == 0;
  }
  EXPECT_EQ(toSurface, kMessages);
  EXPECT_EQ(toDaw, kMessages);
}

TEST_F(RoutingTest, UnknownEventCodesAreSpokenAndKnownOnesIgnored) {
  standin::Readers readers;
  readers.jaws = true;
  standin::SetReaders(readers);
  for (UINT code : {MIM_OPEN, MIM_CLOSE, MIM_ERROR, MIM_LONGERROR, MIM_MOREDATA}) {
    standin::DeliverEvent(bridge->dawIn, code);
    standin::DeliverEvent(bridge->surfaceIn, code);
  }
  EXPECT_TRUE(TakeTrace().empty());
  standin::DeliverEvent(bridge->dawIn, 0);
  standin::DeliverEvent(bridge->surfaceIn, 0xFFFFFFFFu);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"jaws say \" unknown DAW message\" 0",
                                                   "jaws say \" unknown MIDI event\" 0"}));
}

TEST_F(RoutingTest, ArbitraryTrafficIsForwardedWithoutHarm) {
  // Any byte values, system-exclusive data with and without F7 and of any
  // length, in both directions and in both modes.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::uint8_t> bytes;
    if (next() % 4 == 0) {
      bytes.push_back(0xF0);
      const std::size_t length = next() % 1500;
      for (std::size_t k = 0; k < length; ++k) bytes.push_back(static_cast<std::uint8_t>(next()));
    } else {
      const std::size_t length = 1 + next() % 3;
      for (std::size_t k = 0; k < length; ++k) bytes.push_back(static_cast<std::uint8_t>(next()));
      if (bytes[0] == 0xF0) bytes[0] = 0x90;
    }
    standin::DeliverMidi(next() % 2 ? bridge->dawIn : bridge->surfaceIn, bytes);
    if (i % 500 == 0) standin::DeliverEvent(next() % 2 ? bridge->dawIn : bridge->surfaceIn, next());
  }
  TakeTrace();
  EXPECT_EQ(standin::QueuedBufferCount(bridge->dawIn), kReceiveBuffers);
  EXPECT_EQ(standin::QueuedBufferCount(bridge->surfaceIn), kReceiveBuffers);
  FromDaw("F0 01 F7");
  FromDaw("90 20 7F");
  const auto trace = TakeTrace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "out \"Surface out\" 90 20 7F");
}

}  // namespace
