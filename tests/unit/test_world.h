// A fresh stand-in world for each test, with the trace collected in memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "app/surface_bridge.h"
#include "standin.h"

class StandInTest : public ::testing::Test {
 protected:
  StandInTest();
  ~StandInTest() override;
  void SetUp() override;
  void TearDown() override;

  // A fresh world within a test: nothing made before it may be used after.
  void NewWorld();

  // The trace so far, and then forgets it.
  std::vector<std::string> TakeTrace();

 private:
  std::mutex mutex;
  std::vector<std::string> lines;
};

// The program with all four ports open, as start-up opens them: the DAW's
// ports on devices "DAW in" and "DAW out" (0), the surface's on "Surface in"
// and "Surface out" (1). What opening them traced is taken away.
class FourPortsTest : public StandInTest {
 protected:
  void OpenFourPorts(const standin::Readers& readers = {});
  void TearDown() override;

  std::unique_ptr<SurfaceBridge> bridge;
};

// The program running on a user-interface thread of its own, driven as the
// simulator drives it.
class RunningProgram : public StandInTest {
 protected:
  // Runs start-up until the message loop waits; what it showed is not the
  // tests' business.
  void Start();
  void Menu(WORD command);
  void Press(int id);
  // Closes the main window as its close box does and waits for the end.
  void Stop();
  void TearDown() override;

  std::thread ui;
  int exitCode = -1;
};

// A fresh empty current directory for the life of the object, as the
// program finds when it starts; removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Writes the file NAME with exactly these bytes.
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string previous;
  std::string path;
};

// Waits until the program's own threads, the inputs and the outputs have
// nothing left to do, and flushes the trace.
inline void Settle() { standin::WaitUntilThreadsIdle(); }

// Bytes from a list of hex pairs, "F0 00 F7".
std::vector<std::uint8_t> Bytes(const std::string& hex);
// The bytes as the trace writes them.
std::string HexText(const std::vector<std::uint8_t>& bytes);
