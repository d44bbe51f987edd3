#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/surface_bridge.h"
#include "test_world.h"

namespace {

class RoutingTest : public FourPortsTest {
 protected:
  void SetUp() override {
    FourPortsTest::SetUp();
    OpenFourPorts();
  }

  HMIDIIN DawIn() const { return bridge->Ports().Input(PortId::DawIn)->Handle(); }
  HMIDIIN SurfaceIn() const { return bridge->Ports().Input(PortId::SurfaceIn)->Handle(); }
  void FromDaw(const std::string& hex) { Deliver(DawIn(), Bytes(hex)); }
  void FromSurface(const std::string& hex) { Deliver(SurfaceIn(), Bytes(hex)); }
  // Delivers and waits until the program has done all it does about it.
  static void Deliver(HMIDIIN input, const std::vector<std::uint8_t>& bytes) {
    standin::DeliverMidi(input, bytes);
    Settle();
  }
  // Hands a buffer to the callback as the driver does, with these bytes.
  void ReturnBuffer(UINT message, MIDIHDR* header, const std::string& hex) {
    const std::vector<std::uint8_t> bytes = Bytes(hex);
    std::copy(bytes.begin(), bytes.end(), header->lpData);
    header->dwBytesRecorded = static_cast<DWORD>(bytes.size());
    DawInputCallback(DawIn(), message, reinterpret_cast<DWORD_PTR>(bridge->Ports().Input(PortId::DawIn)),
                     reinterpret_cast<DWORD_PTR>(header), 0);
    Settle();
  }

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
  // One buffer exactly, one byte over, and longer than half an output's
  // memory, which goes out as it comes rather than whole.
  constexpr std::size_t kStreamed = OutputPort::kBytes / 2 + 300;
  for (const Case& c : {Case{512, 1}, Case{513, 2}, Case{600, 2},
                        Case{kStreamed, (kStreamed + kSysExPieceSize - 1) / kSysExPieceSize}}) {
    const std::vector<std::uint8_t> message = SysEx(c.length, static_cast<std::uint8_t>(c.length));
    Deliver(DawIn(), message);
    const auto pieces = LongMessagesTo(TakeTrace(), "Surface out");
    EXPECT_EQ(pieces.size(), c.pieces) << c.length;
    std::string joined;
    for (const std::string& piece : pieces) joined += (joined.empty() ? "" : " ") + piece;
    EXPECT_EQ(joined, HexText(message)) << c.length;
  }
}

TEST_F(RoutingTest, ATransmissionWithoutItsEndWaitsUntilWhatFollowsEndsIt) {
  Deliver(DawIn(), SysEx(700, 3));
  TakeTrace();
  // A transmission that never ends fills one buffer; nothing of it goes
  // out while it may still be arriving.
  std::vector<std::uint8_t> endless = SysEx(kSysExPieceSize + 10, 1);
  endless.back() = 0x01;
  Deliver(DawIn(), endless);
  EXPECT_TRUE(TakeTrace().empty());
  FromDaw("F0 01 F7");  // the driver goes on filling the same buffer
  EXPECT_EQ(LongMessagesTo(TakeTrace(), "Surface out").size(), 2u);
  // A status byte ends one too: it goes out as it came, then the message.
  endless = SysEx(kSysExPieceSize, 2);
  endless.back() = 0x02;
  Deliver(DawIn(), endless);
  EXPECT_TRUE(TakeTrace().empty());
  FromDaw("91 3C 7F");
  EXPECT_EQ(TakeTrace(),
            (std::vector<std::string>{"out \"Surface out\" long " + HexText(endless), "out \"Surface out\" 91 3C 7F"}));
  EXPECT_EQ(standin::QueuedBufferCount(DawIn()), InputPort::kBuffers);
}

// What the LCD holds is heard as a V-Pot is turned: its strip's column.
TEST_F(RoutingTest, OnlyAMessageWholeInOneBufferReachesTheLcd) {
  const std::string unwritten = "\\u001A\\u001A\\u001A\\u001A\\u001A\\u001A\\u001A";
  const auto columnOneHeard = [this] {
    TakeTrace();
    FromSurface("B0 10 41");
    const std::vector<std::string> trace = TakeTrace();
    return trace.empty() ? std::string() : trace.back();
  };
  // The second piece of a long transmission ends with F7 but is no message.
  std::vector<std::uint8_t> longWrite = Bytes("F0 00 00 66 14 12 00");
  longWrite.resize(kSysExPieceSize + 7, 'x');
  longWrite.push_back(0xF7);
  Deliver(DawIn(), longWrite);
  EXPECT_EQ(columnOneHeard(), "saytools SAPISay \" " + unwritten + " " + unwritten + "\"");
  // A transmission that filled a buffer and never ended does not keep the
  // next message from being read.
  std::vector<std::uint8_t> broken = Bytes("F0 00 00 66 14 12 00");
  broken.resize(kSysExPieceSize, 'y');
  Deliver(DawIn(), broken);
  TakeTrace();
  FromDaw("F0 00 00 66 14 12 00 44 72 75 6D 73 F7");
  // Both went out, in the order they came: the unfinished one as it came,
  // though it filled its buffer exactly.
  EXPECT_EQ(LongMessagesTo(TakeTrace(), "Surface out"),
            (std::vector<std::string>{HexText(broken), "F0 00 00 66 14 12 00 44 72 75 6D 73 F7"}));
  EXPECT_EQ(columnOneHeard(), "saytools SAPISay \" Drums\\u001A\\u001A " + unwritten + "\"");
}

TEST_F(RoutingTest, ALongErrorBufferIsQueuedAgainAndNotForwarded) {
  FromDaw("F0 01 02");  // a message in progress
  MIDIHDR* header = standin::TakeQueuedBuffer(DawIn());
  ASSERT_NE(header, nullptr);
  ReturnBuffer(MIM_LONGERROR, header, "F0");
  EXPECT_TRUE(TakeTrace().empty());
  EXPECT_EQ(standin::QueuedBufferCount(DawIn()), InputPort::kBuffers);
  // The next transmission starts afresh.
  FromDaw("F0 05 F7");
  EXPECT_EQ(LongMessagesTo(TakeTrace(), "Surface out"), (std::vector<std::string>{"F0 05 F7"}));
}

TEST_F(RoutingTest, ForeignOrMissingHeadersAreIgnored) {
  MIDIHDR foreign = {};
  char data[4] = {static_cast<char>(0xF0), 0x01, static_cast<char>(0xF7), 0};
  foreign.lpData = data;
  foreign.dwBufferLength = 4;
  foreign.dwBytesRecorded = 3;
  InputPort* daw = bridge->Ports().Input(PortId::DawIn);
  InputPort* surface = bridge->Ports().Input(PortId::SurfaceIn);
  // Inside the port's own block, but not at a header.
  const DWORD_PTR inside = reinterpret_cast<DWORD_PTR>(standin::TakeQueuedBuffer(DawIn())) + 4;
  for (DWORD_PTR param1 : {DWORD_PTR{0}, reinterpret_cast<DWORD_PTR>(&foreign), inside}) {
    DawInputCallback(DawIn(), MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(daw), param1, 0);
    SurfaceInputCallback(SurfaceIn(), MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(surface), param1, 0);
  }
  Settle();
  EXPECT_TRUE(TakeTrace().empty());
  EXPECT_EQ(standin::QueuedBufferCount(DawIn()), InputPort::kBuffers - 1);
}

TEST_F(RoutingTest, ARefusedRequeueIsTriedAgainAndSysExStillArrivesWhole) {
  standin::FailMidiCalls("midiInAddBuffer", 4, MMSYSERR_NOMEM);
  for (int i = 0; i < 4; ++i) FromDaw("F0 0" + std::to_string(i) + " F7");
  TakeTrace();
  // The four buffers came back at the next events.
  FromDaw("90 20 7F");
  EXPECT_EQ(standin::QueuedBufferCount(DawIn()), InputPort::kBuffers);
  const std::vector<std::uint8_t> message = SysEx(3 * kSysExPieceSize + 100, 9);
  Deliver(DawIn(), message);
  std::string joined;
  for (const std::string& piece : LongMessagesTo(TakeTrace(), "Surface out")) {
    joined += (joined.empty() ? "" : " ") + piece;
  }
  EXPECT_EQ(joined, HexText(message));
}

TEST_F(RoutingTest, AClosedPathReopensAndCarriesSysExAgain) {
  FromDaw("F0 01");  // leaves a buffer partly filled
  bridge->Ports().ClosePath(PortId::DawIn);
  EXPECT_FALSE(bridge->Ports().PortOpen(PortId::DawIn));
  EXPECT_FALSE(bridge->Ports().PortOpen(PortId::SurfaceOut));
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"close in \"DAW in\"", "close out \"Surface out\""}));

  // Closing again does nothing further.
  bridge->Ports().ClosePath(PortId::DawIn);
  EXPECT_TRUE(TakeTrace().empty());

  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::SurfaceOut, 1, true));
  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::DawIn, 0, true));
  TakeTrace();
  FromDaw("F0 02 F7");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"Surface out\" long F0 02 F7"}));
}

// A gone device keeps what its driver holds until the driver gives it
// back: the input that could not close then closes at the next close of a
// port, before that port.
TEST_F(RoutingTest, AGoneInputClosesOnceItsDriverGivesItsBuffersBack) {
  const auto closes = [](const std::vector<std::string>& trace) {
    std::vector<std::string> found;
    for (const std::string& line : trace) {
      if (line.rfind("close ", 0) == 0) found.push_back(line);
    }
    return found;
  };
  standin::SetOutputHoldsLongMessages(true);
  FromSurface("F0 7E 00 F7");  // in flight on the DAW output when it goes
  ASSERT_TRUE(standin::Unplug("Surface in"));
  ASSERT_TRUE(standin::Unplug("DAW out"));
  bridge->Ports().MarkGone(PortId::DawOut);
  bridge->Ports().ClosePath(PortId::SurfaceIn);
  EXPECT_TRUE(closes(TakeTrace()).empty());
  bridge->Ports().ClosePath(PortId::DawIn);
  EXPECT_EQ(closes(TakeTrace()), (std::vector<std::string>{"close in \"DAW in\"", "close out \"Surface out\""}));
  standin::ReturnGoneBuffers();
  Settle();
  bridge->Ports().CloseAllPorts();
  EXPECT_EQ(closes(TakeTrace()), (std::vector<std::string>{"close in \"Surface in\""}));
  standin::SetOutputHoldsLongMessages(false);
}

// A short message that finds the output's memory full even in the places
// kept for short messages is dropped and told as the output's full report.
TEST_F(RoutingTest, AShortMessageDroppedForAFullMemoryIsTold) {
  standin::SetOutputHoldsLongMessages(true);
  for (std::size_t i = 0; i < OutputPort::kPieces - OutputPort::kShortPlaces; ++i) {
    standin::DeliverMidi(DawIn(), Bytes("F0 01 F7"));
  }
  for (std::size_t i = 0; i <= OutputPort::kShortPlaces; ++i) standin::DeliverMidi(DawIn(), Bytes("E1 00 40"));
  Settle();
  std::vector<std::string> spoken;
  for (const std::string& line : TakeTrace()) {
    if (line.rfind("out ", 0) != 0) spoken.push_back(line);
  }
  EXPECT_EQ(spoken, (std::vector<std::string>{"saytools SAPISay \"Mackie MIDI Out full: messages dropped\""}));
  standin::SetOutputHoldsLongMessages(false);
  standin::CompletePendingOutput();
}

TEST_F(RoutingTest, CloseAllPortsClosesTheSurfacePathFirst) {
  bridge->Ports().CloseAllPorts();
  Settle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"close in \"Surface in\"", "close out \"DAW out\"",
                                                   "close in \"DAW in\"", "close out \"Surface out\""}));
  EXPECT_EQ(standin::OpenPortCount(), 0u);
}

// The application object goes while both inputs still receive what makes
// the program speak: the ports close first, each path's input before its
// output, so no callback finds the announcer, the mirrors or speech gone
// (the sanitizer builds would see it).
TEST_F(RoutingTest, TheApplicationObjectGoesWhileBothInputsReceive) {
  standin::Burst(DawIn(), 2000, 20, Bytes("90 08 7F"));
  standin::Burst(SurfaceIn(), 2000, 20, Bytes("B0 10 01"));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  bridge.reset();
  Settle();
  std::vector<std::string> closes;
  for (const std::string& line : TakeTrace()) {
    if (line.rfind("close ", 0) == 0) closes.push_back(line);
  }
  EXPECT_EQ(closes, (std::vector<std::string>{"close in \"Surface in\"", "close out \"DAW out\"",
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
  Settle();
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
    standin::DeliverEvent(DawIn(), code);
    standin::DeliverEvent(SurfaceIn(), code);
  }
  Settle();
  EXPECT_TRUE(TakeTrace().empty());
  standin::DeliverEvent(DawIn(), 0);
  Settle();
  standin::DeliverEvent(SurfaceIn(), 0xFFFFFFFFu);
  Settle();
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
    standin::DeliverMidi(next() % 2 ? DawIn() : SurfaceIn(), bytes);
    if (i % 500 == 0) standin::DeliverEvent(next() % 2 ? DawIn() : SurfaceIn(), next());
  }
  Settle();
  TakeTrace();
  EXPECT_EQ(standin::QueuedBufferCount(DawIn()), InputPort::kBuffers);
  EXPECT_EQ(standin::QueuedBufferCount(SurfaceIn()), InputPort::kBuffers);
  FromDaw("F0 01 F7");
  FromDaw("90 20 7F");
  const auto trace = TakeTrace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "out \"Surface out\" 90 20 7F");
}

}  // namespace
