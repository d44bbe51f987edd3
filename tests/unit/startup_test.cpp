#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/port_settings.h"
#include "app/surface_bridge.h"
#include "test_world.h"
#include "win/program_folder.h"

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
  // What the announcer says of the mirrors, as the surface's callback has
  // it say: nothing the DAW wrote yet. A V-Pot turn says its strip's
  // column; in ID mode record says the assignment display's label (and the
  // lit buttons: none).
  const auto fromSurface = [&bridge](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    Announcer& announcer = bridge.Announcing();
    announcer.AnnounceSurfaceMessage(0, announcer.JudgeSurfaceMessage(0, status, data1, data2), status, data1,
                                     data2);
  };
  TakeTrace();
  fromSurface(0xB0, 0x10, 0x01);
  const std::string unwritten = "\\u001A\\u001A\\u001A\\u001A\\u001A\\u001A\\u001A";
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"saytools SAPISay \" " + unwritten + " " + unwritten + "\""}));
  const std::uint8_t idModeGesture[][2] = {{0x46, 0x7F}, {0x5D, 0x7F}, {0x5D, 0x00}, {0x46, 0x00}};
  for (const auto& key : idModeGesture) fromSurface(0x90, key[0], key[1]);
  TakeTrace();
  fromSurface(0x90, 0x5F, 0x7F);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"saytools SAPISay \"\""}));
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::DawIn));
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::SurfaceIn));
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::DawOut));
  EXPECT_FALSE(bridge.Ports().PortOpen(PortId::SurfaceOut));
}

// One port value read or written, in each state the registry can be in.
TEST_F(StartUpTest, PortValuesAreReadAndWrittenWhateverTheRegistryHolds) {
  struct Case {
    const char* what;
    void (*prepare)();
    bool write;                // writes 3 instead of reading
    std::uint32_t read;        // what a read gives
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"a missing value is created as 247", [] {}, false, 247, {"registry \"DAW MIDI In\" 247"}},
      {"a value of another type is read as its bytes when it fits",
       [] { standin::SetRegistryValue("DAW MIDI In", REG_BINARY, {0x02, 0x01}); }, false, 0x0102, {}},
      {"a value of another type too long to fit is made 247",
       [] { standin::SetRegistryValue("DAW MIDI In", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}); }, false, 247,
       {"registry \"DAW MIDI In\" 247"}},
      {"an unavailable key reads as zero", [] { standin::SetRegistryUnavailable(true); }, false, 0, {}},
      {"an unavailable key writes nothing", [] { standin::SetRegistryUnavailable(true); }, true, 0, {}},
      {"a failed write shows the system's reason", [] { standin::SetRegistryWriteFails(true); }, true, 0,
       {"box \"Error saving to the registry\" \"Access is denied.\\x0D\\x0A\" warning"}},
  };
  for (const Case& c : cases) {
    NewWorld();
    c.prepare();
    if (c.write) {
      WritePortSetting("DAW MIDI In", 3);
    } else {
      EXPECT_EQ(ReadPortSetting("DAW MIDI In"), c.read) << c.what;
    }
    EXPECT_EQ(TakeTrace(), c.trace) << c.what;
  }
  // A created value is really stored.
  NewWorld();
  ReadPortSetting("DAW MIDI In");
  DWORD stored = 0;
  ASSERT_TRUE(standin::RegistryDword("DAW MIDI In", &stored));
  EXPECT_EQ(stored, 247u);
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
    standin::SetModuleFileName(c.path);
    EXPECT_EQ(ProgramFolder(), c.folder);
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
