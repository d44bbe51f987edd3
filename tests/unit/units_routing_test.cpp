// Every unit's ports at once: each unit's traffic stays on its own paths,
// its reports name its own ports, and a surface output opened with
// messages to write first has them out before anything its DAW sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/unit_settings.h"
#include "app/surface_bridge.h"
#include "test_world.h"

namespace {

std::string DeviceName(std::size_t unit, const char* kind) { return "U" + std::to_string(unit) + " " + kind; }

class UnitsRoutingTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
      standin::AddMidiIn(DeviceName(unit, "DAW in"));
      standin::AddMidiIn(DeviceName(unit, "Surface in"));
      standin::AddMidiOut(DeviceName(unit, "DAW out"));
      standin::AddMidiOut(DeviceName(unit, "Surface out"));
    }
    bridge = std::make_unique<SurfaceBridge>();
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
      const auto daw = static_cast<unsigned>(2 * unit);
      ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::DawOut), daw, true));
      ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::DawIn), daw, true));
      ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::SurfaceOut), daw + 1, true));
      ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::SurfaceIn), daw + 1, true));
    }
    TakeTrace();
  }
  void TearDown() override {
    bridge.reset();
    StandInTest::TearDown();
  }

  MidiPorts& Ports() { return bridge->Ports(); }
  HMIDIIN Input(std::size_t unit, PortId role) { return Ports().Input(UnitPort(unit, role))->Handle(); }
  void Deliver(std::size_t unit, PortId role, const std::string& hex) {
    standin::DeliverMidi(Input(unit, role), Bytes(hex));
    Settle();
  }
  // The lines of the trace that tell of something sent.
  std::vector<std::string> TakeSent() {
    std::vector<std::string> sent;
    for (const std::string& line : TakeTrace()) {
      if (line.rfind("out ", 0) == 0) sent.push_back(line);
    }
    return sent;
  }

  std::unique_ptr<SurfaceBridge> bridge;
};

TEST_F(UnitsRoutingTest, EachUnitsTrafficGoesToItsOwnPartnerOnly) {
  struct Case {
    PortId from;
    const char* to;
  };
  constexpr Case kCases[] = {{PortId::DawIn, "Surface out"}, {PortId::SurfaceIn, "DAW out"}};
  for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
    for (const Case& path : kCases) {
      SCOPED_TRACE("unit " + std::to_string(unit) + " to " + path.to);
      const std::string out = "out \"" + DeviceName(unit, path.to) + "\" ";
      // An LED or key, a pitch bend, a program change and a
      // system-exclusive message, the extender's device byte in it.
      Deliver(unit, path.from, "90 5E 7F");
      Deliver(unit, path.from, "E3 10 40");
      Deliver(unit, path.from, "C0 05");
      Deliver(unit, path.from, "F0 00 00 66 15 12 00 41 42 F7");
      EXPECT_EQ(TakeSent(), (std::vector<std::string>{out + "90 5E 7F", out + "E3 10 40", out + "C0 05 00",
                                                      out + "long F0 00 00 66 15 12 00 41 42 F7"}));
    }
  }
}

// A drop is told with the name the user knows the port by, whichever unit
// it belongs to.
TEST_F(UnitsRoutingTest, AFullOutputIsToldByItsUnitsPortName) {
  struct Case {
    std::size_t unit;
    PortId from;
    const char* report;
  };
  constexpr Case kCases[] = {
      {0, PortId::DawIn, "Mackie MIDI Out full: messages dropped"},
      {2, PortId::DawIn, "Extender 2 MIDI Out full: messages dropped"},
      {3, PortId::SurfaceIn, "Extender 3 DAW MIDI Out full: messages dropped"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.report);
    standin::SetOutputHoldsLongMessages(true);
    HMIDIIN input = Input(test.unit, test.from);
    for (std::size_t i = 0; i < OutputPort::kPieces - OutputPort::kShortPlaces; ++i) {
      standin::DeliverMidi(input, Bytes("F0 01 F7"));
    }
    for (std::size_t i = 0; i <= OutputPort::kShortPlaces; ++i) standin::DeliverMidi(input, Bytes("B0 10 01"));
    Settle();
    std::vector<std::string> spoken;
    for (const std::string& line : TakeTrace()) {
      if (line.rfind("out ", 0) != 0) spoken.push_back(line);
    }
    // No screen reader runs: the reports go to SAPI, beside what the
    // surface's V-Pot turns say.
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "saytools SAPISay \"" + std::string(test.report) + "\""),
              spoken.end());
    standin::SetOutputHoldsLongMessages(false);
    standin::CompletePendingOutput();
    Settle();
    TakeTrace();
  }
}

// What a unit's surface output is handed at its open goes out as complete
// messages, in order: short ones of every length, a system-exclusive one
// longer than a piece in pieces, stray data bytes never.
TEST_F(UnitsRoutingTest, FirstMessagesGoOutWholeAndInOrder) {
  const PortId port = UnitPort(2, PortId::SurfaceOut);
  Ports().ClosePort(port, CloseDeadline::FromNow());
  Settle();
  TakeTrace();
  std::vector<std::uint8_t> first = Bytes("90 00 7F 05 B0 30 15 C0 07 D0 21 E2 00 40");
  std::vector<std::uint8_t> lcd = Bytes("F0 00 00 66 15 12 00");
  lcd.resize(lcd.size() + 600, 0x41);
  lcd.push_back(0xF7);
  first.insert(first.end(), lcd.begin(), lcd.end());
  const std::vector<std::uint8_t> tail = Bytes("90 18 01 E0 00");
  first.insert(first.end(), tail.begin(), tail.end());
  ASSERT_TRUE(Ports().OpenPort(port, 5, false, &first));
  Settle();
  const std::string out = "out \"U2 Surface out\" ";
  std::vector<std::string> expected = {"open out \"U2 Surface out\"", out + "90 00 7F", out + "B0 30 15",
                                       out + "C0 07 00", out + "D0 21 00", out + "E2 00 40"};
  std::vector<std::string> trace = TakeTrace();
  ASSERT_GE(trace.size(), expected.size());
  std::vector<std::string> head(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(head, expected);
  // The long message, whatever pieces it went in, then the last whole short
  // message; the cut-off one is not sent.
  std::string longBytes;
  std::vector<std::string> rest;
  for (std::size_t i = expected.size(); i < trace.size(); ++i) {
    const std::string prefix = out + "long ";
    if (trace[i].rfind(prefix, 0) == 0) {
      longBytes += (longBytes.empty() ? "" : " ") + trace[i].substr(prefix.size());
    } else {
      rest.push_back(trace[i]);
    }
  }
  EXPECT_EQ(longBytes, HexText(lcd));
  EXPECT_EQ(rest, (std::vector<std::string>{out + "90 18 01"}));
}

// The DAW keeps sending while the unit's surface output opens again: what
// the open writes first is out before the first of them, and what follows
// is only theirs, none cut into the first messages. (An open that published
// the output before writing would race the callback for the output's one
// writer's place; the thread sanitizer build sees that even where the
// order here happens to come out right.)
TEST_F(UnitsRoutingTest, NothingTheDawSendsOvertakesTheFirstMessages) {
  const PortId port = UnitPort(1, PortId::SurfaceOut);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Ports().ClosePort(port, CloseDeadline::FromNow());
    Settle();
    TakeTrace();
    standin::Burst(Input(1, PortId::DawIn), 4000, 5, Bytes("E0 00 40"));
    // The burst (20 ms or more) is under way when the output opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::vector<std::uint8_t> first = Bytes("F0 00 00 66 15 12 00 41 F7 90 08 7F");
    ASSERT_TRUE(Ports().OpenPort(port, 3, false, &first));
    Settle();
    std::vector<std::string> sent;
    for (const std::string& line : TakeTrace()) {
      if (line.rfind("out \"U1 Surface out\"", 0) == 0) sent.push_back(line);
    }
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "out \"U1 Surface out\" long F0 00 00 66 15 12 00 41 F7");
    EXPECT_EQ(sent[1], "out \"U1 Surface out\" 90 08 7F");
    for (std::size_t i = 2; i < sent.size(); ++i) EXPECT_EQ(sent[i], "out \"U1 Surface out\" E0 00 40");
  }
}

TEST_F(UnitsRoutingTest, ClosingAUnitClosesItsFourPortsSurfacePathFirstAndNoOthers) {
  Ports().CloseUnit(2);
  Settle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"close in \"U2 Surface in\"", "close out \"U2 DAW out\"",
                                                   "close in \"U2 DAW in\"", "close out \"U2 Surface out\""}));
  EXPECT_EQ(standin::OpenPortCount(), 4u * (kUnitCount - 1));
  Deliver(1, PortId::DawIn, "90 5E 7F");
  Deliver(3, PortId::SurfaceIn, "90 5E 7F");
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"out \"U1 Surface out\" 90 5E 7F", "out \"U3 DAW out\" 90 5E 7F"}));
}

}  // namespace
