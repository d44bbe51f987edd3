// Devices that come and go: stored names, the notes the MIDI threads post,
// the retry of an open, closing bounded once, and traffic on the ports that
// stay. The scenarios under tests/scenarios show the common cases end to
// end; these show what a scenario cannot reach or time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/port_settings.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"
#include "midi/devices.h"
#include "test_world.h"

namespace {

std::vector<std::uint8_t> Text(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

standin::Readers NvdaRuns() {
  standin::Readers readers;
  readers.nvda = true;
  return readers;
}

using StoredNamesTest = StandInTest;

TEST_F(StoredNamesTest, OnlyAPlainTextThatFitsIsAName) {
  struct Case {
    const char* what;
    bool stored;
    DWORD type;
    std::vector<std::uint8_t> bytes;
    std::string name;
  };
  const std::string longest(254, 'x');
  const Case cases[] = {
      {"none stored", false, REG_SZ, {}, ""},
      {"a text with its zero", true, REG_SZ, Text(std::string("MCU Pro") + '\0'), "MCU Pro"},
      {"a text without its zero", true, REG_SZ, Text("MCU Pro"), "MCU Pro"},
      {"up to the first zero", true, REG_SZ, Text(std::string("MCU\0Pro", 7)), "MCU"},
      {"an empty text", true, REG_SZ, Text(std::string(1, '\0')), ""},
      {"the longest text taken", true, REG_SZ, Text(longest + '\0'), longest},
      {"a text too long", true, REG_SZ, Text(longest + "xy"), ""},
      {"a number", true, REG_DWORD, {1, 0, 0, 0}, ""},
      {"bytes", true, REG_BINARY, Text("MCU"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld();
    if (c.stored) standin::SetSetting("Devices", kMackieMidiIn, c.type, c.bytes);
    EXPECT_EQ(ReadPortDeviceName(kMackieMidiIn), c.name);
  }
  // Reading creates nothing and writes nothing.
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(StoredNamesTest, TheNameIsStoredOnlyOnceItsNumberIs) {
  EXPECT_TRUE(WritePortChoice(kMackieMidiOut, 3, "MCU Pro"));
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"registry \"Mackie MIDI Out\" 3",
                                                   "setting Devices \"Mackie MIDI Out\" \"MCU Pro\""}));
  EXPECT_EQ(ReadPortDeviceName(kMackieMidiOut), "MCU Pro");
  // A number that cannot be stored shows its one box; no name follows it.
  standin::SetRegistryWriteFails(true);
  EXPECT_FALSE(WritePortChoice(kMackieMidiOut, 4, "Other"));
  const std::vector<std::string> trace = TakeTrace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].rfind("box \"Error saving to the registry\"", 0), 0u) << trace[0];
  standin::SetRegistryWriteFails(false);
  EXPECT_EQ(ReadPortDeviceName(kMackieMidiOut), "MCU Pro");
}

TEST(FindStoredDeviceTest, TheStoredNumberWhileItsDeviceKeepsTheNameElseTheFirstOfThatName) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    unsigned number;
    std::string name;
    int found;
  };
  const Case cases[] = {
      {"its number, its name", {"DAW", "MCU"}, 1, "MCU", 1},
      {"moved", {"MCU", "DAW"}, 1, "MCU", 0},
      {"away, its number another device's", {"DAW", "Keys"}, 1, "MCU", -1},
      {"away, its number past the end", {"DAW"}, 1, "MCU", -1},
      {"no name stored: the number", {"DAW", "Keys"}, 1, "", 1},
      {"no name stored, past the end", {"DAW"}, 1, "", -1},
      {"two of one name: the stored one", {"MCU", "MCU"}, 1, "MCU", 1},
      {"two of one name, moved: the first", {"Keys", "MCU", "MCU"}, 0, "MCU", 1},
      {"a name that only begins the same", {"MCU Pro", "MCU"}, 0, "MCU", 1},
      {"names differ in case", {"mcu"}, 0, "MCU", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindStoredDevice(c.names, c.number, c.name), c.found) << c.what;
  }
}

// The program with the DAW's ports on "DAW in" and "DAW out" and the
// surface's on "MCU", their names stored.
class DeviceWatchTest : public RunningProgram {
 protected:
  void StartWithSurface(bool din = false) {
    standin::AddMidiIn("DAW in");
    standin::AddMidiIn("MCU");
    standin::AddMidiOut("DAW out", false, din);
    standin::AddMidiOut("MCU", false, din);
    Store(kDawMidiIn, 0, "DAW in");
    Store(kDawMidiOut, 0, "DAW out");
    Store(kMackieMidiIn, 1, "MCU");
    Store(kMackieMidiOut, 1, "MCU");
    Start();
  }

  static void Store(const char* port, DWORD number, const std::string& name) {
    standin::SetRegistryDword(port, number);
    standin::SetSetting("Devices", port, REG_SZ, Text(name + '\0'));
  }

  static void Deliver(HMIDIIN input, const std::string& hex) {
    standin::DeliverMidi(input, Bytes(hex));
    standin::WaitUntilIdle();
  }

  // Waits until the trace holds count lines (the retry timer runs in real
  // time), for up to ten seconds, and returns them.
  std::vector<std::string> AwaitTrace(std::size_t count) {
    std::vector<std::string> seen;
    for (int i = 0; i < 1000 && seen.size() < count; ++i) {
      standin::WaitUntilIdle();
      for (const std::string& line : TakeTrace()) seen.push_back(line);
      if (seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
  }

  static void Post(UINT message, WPARAM wParam, LPARAM lParam) {
    standin::PostToWindow(standin::FindProgramWindow("Tallyvox Lite"), message, wParam, lParam);
    standin::WaitUntilIdle();
  }
};

const std::vector<std::string> kSurfaceOutReopened = {
    "close out \"MCU\"", "nvda speak \"Mackie MIDI Out disconnected\"", "nvda braille \"Mackie MIDI Out disconnected\"",
    "open out \"MCU\"",  "nvda speak \"Mackie MIDI Out connected\"",    "nvda braille \"Mackie MIDI Out connected\""};

TEST_F(DeviceWatchTest, AnOutputThatAnswersNoDriverIsClosedAndAnnouncedByItsSenderThreadsNote) {
  standin::SetReaders(NvdaRuns());
  StartWithSurface();
  // Only the sender thread hears it: Windows has not announced a change.
  standin::FailMidiCalls("midiOutPrepareHeader", 1, MMSYSERR_NODRIVER);
  Deliver(theBridge->Ports().Input(PortId::DawIn)->Handle(), "F0 00 00 66 14 12 00 41 F7");
  // Still listed, so it is opened again at once, and the write that failed
  // reaches the surface in what it gets back before it is said to be back.
  const std::string blanks = [] {
    std::string text;
    for (int i = 0; i < 55; ++i) text += " 20";
    return text;
  }();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "close out \"MCU\"", "nvda speak \"Mackie MIDI Out disconnected\"",
                             "nvda braille \"Mackie MIDI Out disconnected\"", "open out \"MCU\"",
                             "out \"MCU\" long F0 00 00 66 14 12 00 41" + blanks + " F7",
                             "out \"MCU\" long F0 00 00 66 14 12 38 20" + blanks + " F7",
                             "nvda speak \"Mackie MIDI Out connected\"", "nvda braille \"Mackie MIDI Out connected\""}));
  Deliver(theBridge->Ports().Input(PortId::DawIn)->Handle(), "F0 00 00 66 14 12 00 42 F7");
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"out \"MCU\" long F0 00 00 66 14 12 00 42 F7"}));
}

TEST_F(DeviceWatchTest, AnInputsCloseOrErrorCountsOnlyWhenItsDeviceAnswersItHasNoDriver) {
  standin::SetReaders(NvdaRuns());
  StartWithSurface();
  for (UINT event : {MIM_CLOSE, MIM_ERROR}) {
    standin::DeliverEvent(theBridge->Ports().Input(PortId::SurfaceIn)->Handle(), event);
    standin::WaitUntilIdle();
    EXPECT_TRUE(TakeTrace().empty()) << event;
  }
  standin::FailMidiCalls("midiInStart", 1, MMSYSERR_NODRIVER);
  standin::DeliverEvent(theBridge->Ports().Input(PortId::SurfaceIn)->Handle(), MIM_ERROR);
  standin::WaitUntilIdle();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "close in \"MCU\"", "nvda speak \"Mackie MIDI In disconnected\"",
                             "nvda braille \"Mackie MIDI In disconnected\"", "open in \"MCU\"",
                             "nvda speak \"Mackie MIDI In connected\"", "nvda braille \"Mackie MIDI In connected\""}));
}

TEST_F(DeviceWatchTest, ANoteAboutAnEarlierOpenOfItsPortIsIgnored) {
  standin::SetReaders(NvdaRuns());
  StartWithSurface();
  const std::uint32_t current = theBridge->Ports().Generation(PortId::SurfaceOut);
  const auto port = static_cast<WPARAM>(PortId::SurfaceOut);
  Post(kPortGoneNote, port, static_cast<LPARAM>(current - 1));
  Post(kPortGoneNote, kUnitCount * kPortsPerUnit, static_cast<LPARAM>(current));
  EXPECT_TRUE(TakeTrace().empty());
  Post(kPortGoneNote, port, static_cast<LPARAM>(current));
  EXPECT_EQ(TakeTrace(), kSurfaceOutReopened);
}

TEST_F(DeviceWatchTest, ADeviceThatWillNotOpenYetIsTriedAgainWhileAPortWaitsAndNoTimerRunsOtherwise) {
  standin::SetReaders(NvdaRuns());
  StartWithSurface();
  ASSERT_TRUE(standin::Unplug("MCU"));
  standin::WaitUntilIdle();
  TakeTrace();
  EXPECT_EQ(standin::RunningTimerCount(), 0u);
  // Two refusals, then it opens: within one second of each try.
  standin::FailMidiCalls("midiInOpen", 2, MMSYSERR_NODRIVER);
  ASSERT_TRUE(standin::Plug("MCU"));
  standin::WaitUntilIdle();
  EXPECT_EQ(standin::RunningTimerCount(), 1u);
  const std::vector<std::string> reopened = AwaitTrace(6);
  EXPECT_EQ(reopened, (std::vector<std::string>{
                          "open out \"MCU\"", "nvda speak \"Mackie MIDI Out connected\"",
                          "nvda braille \"Mackie MIDI Out connected\"", "open in \"MCU\"",
                          "nvda speak \"Mackie MIDI In connected\"", "nvda braille \"Mackie MIDI In connected\""}));
  EXPECT_EQ(standin::RunningTimerCount(), 0u);
}

TEST_F(DeviceWatchTest, ADeviceIsTriedFiveTimesAndThenOnlyWhenItComesBackAgain) {
  standin::SetReaders(NvdaRuns());
  StartWithSurface();
  ASSERT_TRUE(standin::Unplug("MCU"));
  standin::WaitUntilIdle();
  standin::FailMidiCalls("midiInOpen", 100, MMSYSERR_ALLOCATED);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(standin::Plug("MCU"));
  standin::WaitUntilIdle();
  EXPECT_EQ(standin::RunningTimerCount(), 1u);
  while (standin::RunningTimerCount() > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  standin::WaitUntilIdle();
  // Five tries, a second apart, and then none.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3900));
  EXPECT_EQ(standin::RunningTimerCount(), 0u);
  TakeTrace();
  EXPECT_FALSE(theBridge->Ports().PortOpen(PortId::SurfaceIn));
  // It still waits for its device: away and back again, it is tried afresh.
  standin::FailMidiCalls("midiInOpen", 0, MMSYSERR_ALLOCATED);
  ASSERT_TRUE(standin::Unplug("MCU"));
  ASSERT_TRUE(standin::Plug("MCU"));
  standin::WaitUntilIdle();
  EXPECT_TRUE(theBridge->Ports().PortOpen(PortId::SurfaceIn));
  EXPECT_EQ(standin::RunningTimerCount(), 0u);
}

// Two DIN outputs each holding some ten seconds of data: File/Exit lets
// both drain side by side for the one bound, not one bound after the other.
TEST_F(DeviceWatchTest, FileExitWithTwoDinOutputsHoldingDataTakesOneCloseBound) {
  StartWithSurface(true);
  std::vector<std::uint8_t> piece(kSysExPieceSize, 0x11);
  piece.front() = 0xF0;
  piece.back() = 0xF7;
  // Added as their inputs' callbacks would; no callback runs meanwhile.
  const auto length = static_cast<std::uint32_t>(piece.size());
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(theBridge->Ports().Output(PortId::DawOut)->AddPiece(piece.data(), length, true, true));
    ASSERT_TRUE(theBridge->Ports().Output(PortId::SurfaceOut)->AddPiece(piece.data(), length, true, true));
  }
  const auto start = std::chrono::steady_clock::now();
  standin::PostToWindow(standin::FindProgramWindow("Tallyvox Lite"), WM_COMMAND, IDM_FILE_EXIT, 0);
  ui.join();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(exitCode, 0);
  // The last transmission that can end before the deadline may end up to
  // one piece's time (164 ms) before it.
  EXPECT_GE(took.count(), static_cast<long long>(CloseDeadline::kLimitMs) - 200);
  EXPECT_LT(took.count(), 3000);
}

// The surface path's output to the DAW goes and comes back while both
// inputs carry traffic: its close waits for no callback of the input that
// sends to it, and the DAW-to-surface path loses nothing.
TEST_F(DeviceWatchTest, NothingForwardedIsLostOnThePathThatStays) {
  standin::AddMidiIn("DAW in");
  standin::AddMidiIn("MCU");
  standin::AddMidiOut("DAW return");
  standin::AddMidiOut("MCU");
  Store(kDawMidiIn, 0, "DAW in");
  Store(kDawMidiOut, 0, "DAW return");
  Store(kMackieMidiIn, 1, "MCU");
  Store(kMackieMidiOut, 1, "MCU");
  Start();
  constexpr int kMessages = 400;
  for (int round = 0; round < 3; ++round) {
    standin::Burst(theBridge->Ports().Input(PortId::DawIn)->Handle(), kMessages, 200, Bytes("90 3C 7F"));
    standin::Burst(theBridge->Ports().Input(PortId::SurfaceIn)->Handle(), kMessages, 200, Bytes("B0 10 01"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(standin::Unplug("DAW return"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(standin::Plug("DAW return"));
    standin::WaitUntilIdle();
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "out \"MCU\" 90 3C 7F"), kMessages) << round;
    EXPECT_TRUE(theBridge->Ports().PortOpen(PortId::DawOut)) << round;
  }
}

// The program with the main unit as StartWithSurface has it and extender 1
// on "XT DAW in", "XT DAW out" and "XT", its choices stored under its key.
class ExtenderWatchTest : public DeviceWatchTest {
 protected:
  void StartWithExtender() {
    standin::AddMidiIn("DAW in");
    standin::AddMidiIn("MCU");
    standin::AddMidiIn("XT DAW in");
    standin::AddMidiIn("XT");
    standin::AddMidiOut("DAW out");
    standin::AddMidiOut("MCU");
    standin::AddMidiOut("XT DAW out");
    standin::AddMidiOut("XT");
    Store(kDawMidiIn, 0, "DAW in");
    Store(kDawMidiOut, 0, "DAW out");
    Store(kMackieMidiIn, 1, "MCU");
    Store(kMackieMidiOut, 1, "MCU");
    StoreExtender("DAW MIDI In", 2, "XT DAW in");
    StoreExtender("DAW MIDI Out", 2, "XT DAW out");
    StoreExtender("MIDI In", 3, "XT");
    StoreExtender("MIDI Out", 3, "XT");
    Start();
    TakeTrace();
  }

  static void StoreExtender(const std::string& port, DWORD number, const std::string& name) {
    std::vector<std::uint8_t> bytes(4);
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
    standin::SetSetting("Extenders\\1", port, REG_DWORD, bytes);
    standin::SetSetting("Extenders\\1", port + " Device", REG_SZ, Text(name + '\0'));
  }

  static HMIDIIN Input(PortId port) { return theBridge->Ports().Input(port)->Handle(); }
};

// The extender's surface output answers that its device is gone: it is
// closed and opened again under the extender's name, and what its DAW
// showed on it goes out first, to it alone.
TEST_F(ExtenderWatchTest, AnExtendersSurfaceComesBackWithWhatItsDawShowedBeforeAnythingElse) {
  standin::SetReaders(NvdaRuns());
  StartWithExtender();
  const PortId xtIn = UnitPort(1, PortId::DawIn);
  Deliver(Input(xtIn), "90 11 7F");
  TakeTrace();
  standin::FailMidiCalls("midiOutPrepareHeader", 1, MMSYSERR_NODRIVER);
  Deliver(Input(xtIn), "F0 00 00 66 15 12 00 41 F7");
  Deliver(Input(xtIn), "90 12 7F");
  const std::vector<std::string> trace = TakeTrace();
  const auto at = [&](const std::string& line) { return std::find(trace.begin(), trace.end(), line) - trace.begin(); };
  const auto opened = at("open out \"XT\"");
  const auto connected = at("nvda speak \"Extender 1 MIDI Out connected\"");
  const auto later = at("out \"XT\" 90 12 7F");
  ASSERT_LT(at("nvda speak \"Extender 1 MIDI Out disconnected\""), opened);
  ASSERT_LT(opened, connected);
  ASSERT_LT(later, static_cast<std::ptrdiff_t>(trace.size()));
  // Between the open and what the DAW sent after it: only what is written
  // back, the lit mute LED among it; nothing to the DAW, nothing to another
  // unit. (The words "connected" come from the speech thread, which may
  // speak before the sender thread has the restore on the wire.)
  const auto restored = at("out \"XT\" 90 11 7F");
  EXPECT_GT(restored, opened);
  EXPECT_LT(restored, later);
  for (auto i = opened + 1; i < later; ++i) {
    const std::string& line = trace[static_cast<std::size_t>(i)];
    EXPECT_TRUE(line.rfind("out \"XT\" ", 0) == 0 || line.rfind("nvda ", 0) == 0) << line;
  }
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& line) { return line.rfind("out \"XT DAW out\"", 0) == 0 ||
                                                               line.rfind("out \"DAW out\"", 0) == 0; }),
            0);
}

// A moved extender device's new number is stored under the extender's key,
// with its name; the main unit's values are left alone.
TEST_F(ExtenderWatchTest, AnExtendersMovedDeviceIsStoredUnderItsOwnKey) {
  standin::SetReaders(NvdaRuns());
  StartWithExtender();
  ASSERT_TRUE(standin::Unplug("XT"));
  standin::WaitUntilIdle();
  TakeTrace();
  standin::AddMidiIn("Keys");
  standin::AddMidiOut("Keys");
  ASSERT_TRUE(standin::Plug("XT"));
  standin::WaitUntilIdle();
  std::vector<std::string> stored;
  for (const std::string& line : TakeTrace()) {
    if (line.rfind("registry ", 0) == 0 || line.rfind("setting ", 0) == 0) stored.push_back(line);
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"setting Extenders\\1 \"MIDI Out\" 4",
                                              "setting Extenders\\1 \"MIDI Out Device\" \"XT\"",
                                              "setting Extenders\\1 \"MIDI In\" 4",
                                              "setting Extenders\\1 \"MIDI In Device\" \"XT\""}));
}

}  // namespace
