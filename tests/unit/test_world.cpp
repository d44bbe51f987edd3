#include "test_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// In the constructor and destructor rather than SetUp and TearDown: a
// fixture's own members (a SpeechOutput and its thread, say) then live
// wholly inside one fresh world.
StandInTest::StandInTest() { NewWorld(); }

void StandInTest::NewWorld() {
  standin::Reset();
  standin::SetTraceSink([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
}

StandInTest::~StandInTest() {
  standin::SetTraceSink(nullptr);
  standin::Reset();
}

// What the fixture's members did while they were made is not the test's.
void StandInTest::SetUp() { TakeTrace(); }

void StandInTest::TearDown() {}

std::vector<std::string> StandInTest::TakeTrace() {
  standin::FlushTrace();
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> taken;
  taken.swap(lines);
  return taken;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

void RunningProgram::Start() {
  ui = std::thread([this] {
    char commandLine[] = "";
    standin::MarkUserInterfaceThread();
    exitCode = WinMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT);
    standin::ProgramEnded();
  });
  standin::WaitUntilIdle();
  TakeTrace();
}

void RunningProgram::Menu(WORD command) {
  standin::PostToWindow(standin::FindProgramWindow("Tallyvox Lite"), WM_COMMAND, command, 0);
  standin::WaitUntilIdle();
}

void RunningProgram::Press(int id) {
  standin::PressDialogButton(standin::OpenDialog(), id);
  standin::WaitUntilIdle();
}

void RunningProgram::Stop() {
  if (!ui.joinable()) return;
  if (HWND window = standin::FindProgramWindow("Tallyvox Lite")) {
    standin::PostToWindow(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  ui.join();
}

void RunningProgram::TearDown() {
  Stop();
  StandInTest::TearDown();
}

void FourPortsTest::OpenFourPorts(const standin::Readers& readers) {
  standin::SetReaders(readers);
  standin::AddMidiIn("DAW in");
  standin::AddMidiIn("Surface in");
  standin::AddMidiOut("DAW out");
  standin::AddMidiOut("Surface out");
  bridge = std::make_unique<SurfaceBridge>();
  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::DawOut, 0, true));
  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::DawIn, 0, true));
  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::SurfaceOut, 1, true));
  ASSERT_TRUE(bridge->Ports().OpenPort(PortId::SurfaceIn, 1, true));
  TakeTrace();
}

void FourPortsTest::TearDown() {
  bridge.reset();
  StandInTest::TearDown();
}

std::vector<std::uint8_t> Bytes(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  std::istringstream stream(hex);
  for (std::string pair; stream >> pair;) bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  return bytes;
}

std::string HexText(const std::vector<std::uint8_t>& bytes) { return standin::Hex(bytes.data(), bytes.size()); }

ScratchDirectory::ScratchDirectory() : previous(std::filesystem::current_path().string()) {
  char pattern[] = "/tmp/tvx-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  path = pattern;
  std::filesystem::current_path(path);
}

ScratchDirectory::~ScratchDirectory() {
  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream file(std::filesystem::path(path) / name, std::ios::binary);
  file << bytes;
}
