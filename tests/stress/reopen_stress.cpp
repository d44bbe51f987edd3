// Reopens both paths the way the setup dialogs' OK does, again and again,
// while both inputs receive traffic of every kind, and reports what a cycle
// costs. Run under the sanitizers it shows races and leaks between the MIDI
// threads, the program's own threads and the closes.
//
//   tvx-reopen-stress [CYCLES]     (1000 by default)
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/surface_bridge.h"
#include "four_ports.h"
#include "standin.h"

namespace {

// An LCD write, an LED, a fader move and a long system-exclusive message.
std::vector<std::vector<std::uint8_t>> Traffic() {
  std::vector<std::uint8_t> lcd = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00};
  for (int i = 0; i < 56; ++i) lcd.push_back(static_cast<std::uint8_t>('a' + i % 26));
  lcd.push_back(0xF7);
  std::vector<std::uint8_t> dump = {0xF0, 0x7E};
  dump.resize(1500, 0x11);
  dump.push_back(0xF7);
  return {lcd, {0x90, 0x08, 0x7F}, {0xE0, 0x10, 0x40}, dump, {0x90, 0x68, 0x7F}, {0xB0, 0x10, 0x41}};
}

// Sends to whichever port has the device open at this moment; a handle that
// closed meanwhile is refused by the driver, as on Windows.
void Feed(const std::string& device, const std::atomic<bool>& running) {
  const auto traffic = Traffic();
  std::size_t next = 0;
  while (running.load()) {
    HMIDIIN input = standin::OpenMidiIn(device);
    if (input != nullptr) standin::DeliverMidi(input, traffic[next++ % traffic.size()]);
    std::this_thread::yield();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  SurfaceBridge* bridge = OpenFourPorts(true);

  std::atomic<bool> running{true};
  std::thread daw(Feed, "DAW in", std::cref(running));
  std::thread surface(Feed, "Surface in", std::cref(running));

  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(cycles));
  int failures = 0;
  for (int i = 0; i < cycles; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // As the dialogs' OK: close the path, open its output, then its input.
    if (i % 2 == 0) {
      bridge->Ports().ClosePath(PortId::DawIn);
      failures += !bridge->Ports().OpenPort(PortId::SurfaceOut, 1, true);
      failures += !bridge->Ports().OpenPort(PortId::DawIn, 0, true);
    } else {
      bridge->Ports().ClosePath(PortId::SurfaceIn);
      failures += !bridge->Ports().OpenPort(PortId::DawOut, 0, true);
      failures += !bridge->Ports().OpenPort(PortId::SurfaceIn, 1, true);
    }
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  running.store(false);
  daw.join();
  surface.join();
  delete bridge;
  standin::Reset();

  std::sort(times.begin(), times.end());
  const auto at = [&](double q) { return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))]; };
  std::printf("%d reopen cycles under traffic on both inputs: median %.0f us, 99th percentile %.0f us, max %.0f us; "
              "%d opens failed\n",
              cycles, at(0.5), at(0.99), times.back(), failures);
  return failures == 0 ? 0 : 1;
}
