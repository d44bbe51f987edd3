#include <gtest/gtest.h>

#include <thread>

#include "app/port_settings.h"
#include "app/surface_bridge.h"
#include "test_world.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

class StartUpTest : public StandInTest {
 protected:
  // A names file that loads without a word, so only start-up shows.
  StartUpTest() { folder.Write("TVX.xml", "<names/>"); }

  // Runs start-up on a user-interface thread until its loop waits, then
  // closes the window the way its close box does; returns the exit code.
  int RunAndClose() {
    int exitCode = -1;
    std::thread ui([&] {
      char commandLine[] = "";
      standin::MarkUserInterfaceThread();
      exitCode = WinMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT);
      standin::ProgramEnded();
    });
    standin::WaitUntilIdle();
    if (HWND window = standin::FindProgramWindow("Tallyvox Lite")) {
      standin::PostToWindow(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    ui.join();
    return exitCode;
  }

  ScratchDirectory folder;
};

TEST_F(StartUpTest, ConstructionLeavesEveryMirrorBlank) {
  SurfaceBridge bridge;
  for (std::size_t i = 0; i < kLcdSize; ++i) {
    EXPECT_EQ(bridge.Mirrors().lcdRows.Load(i), (i == 55 || i == 111) ? 0 : 0x1A) << i;
  }
  for (std::size_t i = 0; i < kLedCount; ++i) EXPECT_EQ(bridge.Mirrors().ledStates.Load(i), 0) << i;
  for (std::size_t i = 0; i < kTimecodeDigits; ++i) EXPECT_EQ(bridge.Mirrors().timecodeDigits.Load(i), 0);
  for (std::size_t i = 0; i < kAssignDigits; ++i) EXPECT_EQ(bridge.Mirrors().assignDigits.Load(i), 0);
  for (const std::string& label : bridge.Names().buttonLabels) EXPECT_EQ(label, " ");
  EXPECT_EQ(bridge.Names().assignLabels, nullptr);
  EXPECT_FALSE(bridge.Announcing().InIdMode());
  EXPECT_FALSE(bridge.Announcing().ModeKeyHeld());
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::DawIn));
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::SurfaceIn));
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::DawOut));
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::SurfaceOut));
}

TEST(PortSettingsTest, AccessorsUseTheLowEightBits) {
  struct Case {
    std::uint32_t stored;
    std::uint8_t used;
  };
  for (const Case& c : {Case{0, 0}, Case{247, 247}, Case{255, 255}, Case{256, 0}, Case{257, 1},
                        Case{0x12345678, 0x78}, Case{0xFFFFFFF7u, 247}}) {
    PortSettings settings;
    settings.dawInDevice = settings.dawOutDevice = settings.surfaceInDevice = settings.surfaceOutDevice = c.stored;
    EXPECT_EQ(settings.DawIn(), c.used);
    EXPECT_EQ(settings.DawOut(), c.used);
    EXPECT_EQ(settings.SurfaceIn(), c.used);
    EXPECT_EQ(settings.SurfaceOut(), c.used);
  }
}

TEST_F(StartUpTest, AMissingValueIsCreatedAs247) {
  EXPECT_EQ(ReadPortSetting("DAW MIDI In"), 247u);
  DWORD stored = 0;
  ASSERT_TRUE(standin::RegistryDword("DAW MIDI In", &stored));
  EXPECT_EQ(stored, 247u);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"registry \"DAW MIDI In\" 247"}));
}

TEST_F(StartUpTest, AValueOfAnotherTypeIsReadAsItsBytesWhenItFits) {
  standin::SetRegistryValue("DAW MIDI In", REG_BINARY, {0x02, 0x01});
  EXPECT_EQ(ReadPortSetting("DAW MIDI In"), 0x0102u);
  standin::SetRegistryValue("DAW MIDI Out", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(ReadPortSetting("DAW MIDI Out"), 247u);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"registry \"DAW MIDI Out\" 247"}));
}

TEST_F(StartUpTest, AnUnavailableKeyReadsAsZeroAndWritesNothing) {
  standin::SetRegistryUnavailable(true);
  EXPECT_EQ(ReadPortSetting("Mackie MIDI In"), 0u);
  WritePortSetting("Mackie MIDI In", 3);
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(StartUpTest, AFailedWriteShowsTheSystemsReason) {
  standin::SetRegistryWriteFails(true);
  WritePortSetting("Mackie MIDI Out", 2);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "box \"Error saving to the registry\" \"Access is denied.\\x0D\\x0A\" warning"}));
}

TEST_F(StartUpTest, AFailingWindowClassOrWindowEndsStartUpWithZero) {
  standin::AddMidiIn("In");
  standin::AddMidiOut("Out");
  standin::SetWindowClassRegistrationFails(true);
  EXPECT_EQ(RunAndClose(), 0);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "box \"Error!\" \"Main window Registration Failed!\" warning"}));
  standin::Reset();
  standin::SetWindowCreationFails(true);
  EXPECT_EQ(RunAndClose(), 0);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"box \"Error!\" \"Main window Creation Failed!\" warning"}));
  EXPECT_EQ(theBridge, nullptr);
}

TEST_F(StartUpTest, TheProgramFolderIsCutAfterTheLastBackslash) {
  struct Case {
    const char* path;
    const char* folder;
  };
  for (const Case& c : {Case{"C:\\TallyvoxLite\\TallyvoxLite.exe", "C:\\TallyvoxLite\\"},
                        Case{"D:\\a\\b\\c.exe", "D:\\a\\b\\"}, Case{"TallyvoxLite.exe", ""}}) {
    standin::Reset();
    standin::SetModuleFileName(c.path);
    EXPECT_EQ(RunAndClose(), 0);
    EXPECT_EQ(programFolder, c.folder);
  }
}

TEST_F(StartUpTest, ARegistryThatCannotBeOpenedOpensDeviceZeroOfEachKind) {
  standin::AddMidiIn("In 0");
  standin::AddMidiOut("Out 0");
  standin::SetRegistryUnavailable(true);
  EXPECT_EQ(RunAndClose(), 0);
  // Both paths want device 0, so each second open of a device fails.
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"open out \"Out 0\"", "open in \"In 0\"",
                                                   "close out \"Out 0\"", "close in \"In 0\""}));
}

}  // namespace
