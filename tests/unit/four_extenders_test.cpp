// The application built for four extenders: the dialog, the stored
// settings, the ports and the announcer follow the one number, with nothing
// else changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/resources/resource.h"
#include "app/unit_settings.h"
#include "midi/port_id.h"
#include "test_world.h"

namespace {

static_assert(kExtenderCount == 4, "built for four extenders");

std::vector<std::uint8_t> Dword(std::uint32_t number) {
  std::vector<std::uint8_t> bytes(4);
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
  return bytes;
}

bool Holds(const std::vector<std::string>& trace, const std::string& line) {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

class FourExtendersTest : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    standin::Readers readers;
    readers.nvda = true;
    standin::SetReaders(readers);
    for (const char* port : {"DAW MIDI In", "DAW MIDI Out", "Mackie MIDI In", "Mackie MIDI Out"}) {
      standin::SetRegistryDword(port, 247);
    }
  }
};

// The fourth extender is listed, its stored choices are read and stored
// under its own key, its ports open and close as any unit's, what is said of
// them names it, and the announcer keeps its mirror: the surface that comes
// back shows again what its DAW showed on it.
TEST_F(FourExtendersTest, TheFourthExtenderIsSetUpStoredOpenedAndNamed) {
  standin::AddMidiIn("XT 4");
  standin::AddMidiIn("XT 4 DAW");
  standin::AddMidiOut("XT 4");
  standin::SetSetting("Extenders\\4", "Place", REG_DWORD, Dword(0));
  Start();
  Menu(IDM_OPTIONS_EXTENDER_SETUP);
  HWND dialog = standin::OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(standin::ListItems(dialog, IDC_EXTENDER_LIST),
            (std::vector<std::string>{"Extender 1", "Extender 2", "Extender 3", "Extender 4"}));
  standin::SelectListItem(dialog, IDC_EXTENDER_LIST, 3);
  standin::WaitUntilIdle();
  standin::SelectListItem(dialog, IDC_XT_DAW_IN_LIST, 2);
  standin::SelectListItem(dialog, IDC_XT_IN_LIST, 1);
  standin::SelectListItem(dialog, IDC_XT_OUT_LIST, 1);
  Press(IDOK);
  Settle();
  const std::vector<std::string> applied = TakeTrace();
  for (const char* line : {"open out \"XT 4\"", "open in \"XT 4\"", "setting Extenders\\4 \"MIDI In\" 0",
                           "setting Extenders\\4 \"MIDI Out\" 0"}) {
    EXPECT_TRUE(Holds(applied, line)) << line;
  }
  // Set up and placed left, it stands left of the main unit.
  const ExtenderSet read = ReadAllExtenderSettings();
  EXPECT_EQ(read[3].Device(PortId::SurfaceIn), 0);
  EXPECT_EQ(read[3].DeviceName(PortId::SurfaceIn), "XT 4");
  EXPECT_EQ(read[3].place, ExtenderPlace::Left);
  EXPECT_EQ(StripsBefore(read), (std::array<std::uint8_t, kUnitCount>{8, 16, 24, 32, 0}));

  standin::DeliverMidi(theBridge->Ports().Input(UnitPort(4, PortId::DawIn))->Handle(), {0x90, 0x10, 0x7F});
  standin::WaitUntilIdle();
  Settle();
  EXPECT_TRUE(Holds(TakeTrace(), "out \"XT 4\" 90 10 7F"));

  ASSERT_TRUE(standin::Unplug("XT 4"));
  standin::WaitUntilIdle();
  Settle();
  const std::vector<std::string> unplugged = TakeTrace();
  EXPECT_TRUE(Holds(unplugged, "nvda speak \"Extender 4 MIDI In disconnected\""));
  EXPECT_TRUE(Holds(unplugged, "nvda speak \"Extender 4 MIDI Out disconnected\""));

  ASSERT_TRUE(standin::Plug("XT 4"));
  standin::WaitUntilIdle();
  Settle();
  const std::vector<std::string> back = TakeTrace();
  const auto at = [&](const std::string& line) { return std::find(back.begin(), back.end(), line) - back.begin(); };
  EXPECT_LT(at("open out \"XT 4\""), at("out \"XT 4\" 90 10 7F"));
  EXPECT_TRUE(Holds(back, "out \"XT 4\" 90 10 7F"));
  EXPECT_TRUE(Holds(back, "nvda speak \"Extender 4 MIDI Out connected\""));
  Stop();
}

}  // namespace
