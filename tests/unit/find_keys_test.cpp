// Finding keys on the surface: while a finder window is set, a key pressed on
// any unit goes to that window instead of the DAW, its release with it, and
// everything else the surface sends passes as always. Nothing stays held
// back once finding stops or the surface goes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/surface_bridge.h"
#include "test_world.h"

namespace {

constexpr UINT kFound = WM_APP + 40;
constexpr UINT kDrained = WM_APP + 41;

// What the finder window was posted, in order.
std::vector<std::pair<WPARAM, LPARAM>> found;

LRESULT CALLBACK FinderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kFound) found.emplace_back(wParam, lParam);
  return message == kFound || message == kDrained ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

std::string DeviceName(std::size_t unit, const char* kind) { return "U" + std::to_string(unit) + " " + kind; }

class FindKeysTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    found.clear();
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
      standin::AddMidiIn(DeviceName(unit, "DAW in"));
      standin::AddMidiIn(DeviceName(unit, "Surface in"));
      standin::AddMidiOut(DeviceName(unit, "DAW out"));
      standin::AddMidiOut(DeviceName(unit, "Surface out"));
    }
    bridge = std::make_unique<SurfaceBridge>();
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) OpenUnit(unit);
    WNDCLASSEXA finderClass = {};
    finderClass.cbSize = sizeof(finderClass);
    finderClass.lpfnWndProc = FinderProc;
    finderClass.lpszClassName = "FinderTest";
    RegisterClassExA(&finderClass);
    finder = CreateWindowExA(0, "FinderTest", "finder", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(finder, nullptr);
    TakeTrace();
  }
  void TearDown() override {
    bridge.reset();
    StandInTest::TearDown();
  }

  void OpenUnit(std::size_t unit) {
    const auto daw = static_cast<unsigned>(2 * unit);
    ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::DawOut), daw, true));
    ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::DawIn), daw, true));
    ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::SurfaceOut), daw + 1, true));
    ASSERT_TRUE(Ports().OpenPort(UnitPort(unit, PortId::SurfaceIn), daw + 1, true));
  }

  MidiPorts& Ports() { return bridge->Ports(); }

  void FromSurface(std::size_t unit, const std::string& hex) {
    standin::DeliverMidi(Ports().Input(UnitPort(unit, PortId::SurfaceIn))->Handle(), Bytes(hex));
    Settle();
  }

  // What reached the unit's DAW since the last look.
  std::vector<std::string> TakeSentToDaw(std::size_t unit) {
    const std::string prefix = "out \"" + DeviceName(unit, "DAW out") + "\" ";
    std::vector<std::string> sent;
    for (const std::string& line : TakeTrace()) {
      if (line.rfind(prefix, 0) == 0) sent.push_back(line.substr(prefix.size()));
    }
    return sent;
  }

  // What the finder was posted since the last look.
  std::vector<std::pair<WPARAM, LPARAM>> TakeFound() {
    PostMessageA(finder, kDrained, 0, 0);
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      DispatchMessageA(&message);
      if (message.message == kDrained) break;
    }
    return std::exchange(found, {});
  }

  std::unique_ptr<SurfaceBridge> bridge;
  HWND finder = nullptr;
};

TEST_F(FindKeysTest, WhileFindingOnlyKeysAndTheirReleasesAreHeldBack) {
  struct Case {
    const char* message;
    bool reachesDaw;
    bool found;
  };
  constexpr Case kCases[] = {
      {"90 5E 7F", false, true},   // Play pressed
      {"90 5E 00", false, false},  // and released
      {"90 20 01", false, true},   // a V-Pot's push, any velocity but 0
      {"80 20 40", false, false},  // released with a Note Off
      {"90 00 7F", false, true},   // the lowest key
      {"90 00 00", false, false},
      {"90 7E 7F", false, true},   // the highest note a key may send
      {"90 7E 00", false, false},
      {"90 68 7F", true, false},   // fader 1 touched
      {"90 68 00", true, false},
      {"90 70 7F", true, false},   // the master fader touched
      {"90 70 00", true, false},
      {"90 7F 7F", true, false},   // note 127 is no key
      {"E0 10 40", true, false},   // a fader moved
      {"B0 10 01", true, false},   // a V-Pot turned
      {"91 5E 7F", true, false},   // another channel
      {"90 5D 00", true, false},   // a release whose press the DAW had
      {"80 5D 00", true, false},
  };
  Ports().FindKeys(finder, kFound);
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.message);
    FromSurface(0, test.message);
    EXPECT_EQ(TakeSentToDaw(0),
              test.reachesDaw ? std::vector<std::string>{test.message} : std::vector<std::string>{});
    const std::vector<std::pair<WPARAM, LPARAM>> posted = TakeFound();
    if (test.found) {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].first, Bytes(test.message)[1]);
      EXPECT_EQ(posted[0].second, 0);
    } else {
      EXPECT_TRUE(posted.empty());
    }
  }
}

// Each unit's key is found with its unit, and holds back only that unit's
// release of the same note.
TEST_F(FindKeysTest, AKeyIsFoundWithItsUnit) {
  Ports().FindKeys(finder, kFound);
  FromSurface(2, "90 36 7F");
  EXPECT_EQ(TakeFound(), (std::vector<std::pair<WPARAM, LPARAM>>{{0x36, 2}}));
  Ports().StopFindingKeys();
  FromSurface(1, "90 36 00");
  EXPECT_EQ(TakeSentToDaw(1), std::vector<std::string>{"90 36 00"});
  FromSurface(2, "90 36 00");
  EXPECT_TRUE(TakeSentToDaw(2).empty());
}

// A key held while finding stops: the DAW never had its press, so its
// release is held back too; the next press is the DAW's again.
TEST_F(FindKeysTest, AfterFindingStopsOnlyTheTakenKeysReleaseIsHeldBack) {
  FromSurface(0, "90 5B 7F");
  EXPECT_EQ(TakeSentToDaw(0), std::vector<std::string>{"90 5B 7F"});
  Ports().FindKeys(finder, kFound);
  FromSurface(0, "90 5E 7F");
  Ports().StopFindingKeys();
  EXPECT_FALSE(Ports().FindingKeys());
  FromSurface(0, "90 5E 00");
  // Rewind was pressed before finding began: its release is the DAW's.
  FromSurface(0, "90 5B 00");
  FromSurface(0, "90 5E 7F");
  FromSurface(0, "90 5E 00");
  EXPECT_EQ(TakeSentToDaw(0), (std::vector<std::string>{"90 5B 00", "90 5E 7F", "90 5E 00"}));
  EXPECT_EQ(TakeFound(), (std::vector<std::pair<WPARAM, LPARAM>>{{0x5E, 0}}));
}

// A surface unplugged or replaced: finding stops, the finder hears why, and
// no key of the unit stays held back when it comes back.
TEST_F(FindKeysTest, ClosingASurfaceInputStopsFindingAndForgetsItsKeys) {
  struct Case {
    std::size_t unit;
  };
  constexpr Case kCases[] = {{0}, {3}};
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.unit);
    Ports().FindKeys(finder, kFound);
    FromSurface(test.unit, "90 5E 7F");
    Ports().ClosePath(UnitPort(test.unit, PortId::SurfaceIn));
    EXPECT_FALSE(Ports().FindingKeys());
    EXPECT_EQ(TakeFound(), (std::vector<std::pair<WPARAM, LPARAM>>{
                               {0x5E, static_cast<LPARAM>(test.unit)},
                               {kFinderInputClosed, static_cast<LPARAM>(test.unit)}}));
    const auto daw = static_cast<unsigned>(2 * test.unit);
    ASSERT_TRUE(Ports().OpenPort(UnitPort(test.unit, PortId::DawOut), daw, true));
    ASSERT_TRUE(Ports().OpenPort(UnitPort(test.unit, PortId::SurfaceIn), daw + 1, true));
    TakeTrace();
    FromSurface(test.unit, "90 5E 00");
    FromSurface(test.unit, "90 5E 7F");
    EXPECT_EQ(TakeSentToDaw(test.unit), (std::vector<std::string>{"90 5E 00", "90 5E 7F"}));
    EXPECT_TRUE(TakeFound().empty());
  }
}

// Closing a surface input while nobody finds keys posts nothing.
TEST_F(FindKeysTest, ClosingWithoutAFinderPostsNothing) {
  Ports().FindKeys(finder, kFound);
  Ports().StopFindingKeys();
  Ports().ClosePath(PortId::SurfaceIn);
  EXPECT_TRUE(TakeFound().empty());
}

}  // namespace
